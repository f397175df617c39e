// The phenotype file and the first lines' field counts: traits, values, the missing word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scan/lines.h"
#include "scan/phenotype.h"

namespace {

// A read-only stream over text.
struct Stream {
  // Writes the whole text into an anonymous temporary file, then rewinds it so the code under test
  // reads from the first byte; without the rewind the first read would start at the end and see no
  // text.
  explicit Stream(const std::string& text) : f(tmpfile()) {
    fwrite(text.data(), 1, text.size(), f);
    rewind(f);
  }
  // Closing a file made by tmpfile also removes it, so each case leaves nothing behind.
  ~Stream() { fclose(f); }
  FILE* f;
};

// Each case gives the number of parts the line splits into at the delimiter and how many of them
// at the end are empty, e.g. "a b c  " at " " gives a, b, c, "", "": 5 parts, the last 2 empty. An
// empty line is one empty part, and "," gives two parts that are both empty, so both count as at
// the end.
TEST(FieldCount, PartsAndEmptyPartsAtTheEnd) {
  struct Case {
    const char* line;
    const char* delim;
    int parts, emptyAtEnd;
  } cases[] = {
      {"", " ", 1, 1},
      {"a", " ", 1, 0},
      {"a b c", " ", 3, 0},
      {"a b c ", " ", 4, 1},
      {"a b c  ", " ", 5, 2},
      {"a  b", " ", 3, 0},
      {" ", " ", 2, 2},
      {"a\tb\tc", "\t", 3, 0},
      {"a b", "\t", 1, 0},
      {"a::b::", "::", 3, 1},
      {"a:::b", "::", 2, 0},  // non-overlapping, left to right
      {"aTABb", "TAB", 2, 0},
      {"ab", "", 4, 1},       // Qt's split at an empty separator
      {"\xC3\xA9 b ", " ", 3, 1},  // beyond ASCII: through the local encoding
      {"a,,", ",", 3, 2},
      {",", ",", 2, 2},
  };
  // Both overloads must match the same table, so the byte form with its explicit length has to
  // count like the character form, including for bytes beyond ASCII.
  for (const Case& c : cases) {
    // The line as characters and as the bytes of the file (the UTF-8 locale of the tests).
    const FieldCount n = countFields(QString::fromUtf8(c.line), QString::fromUtf8(c.delim));
    // The length comes from strlen, so these cases hold no NUL bytes.
    const FieldCount bytes = countFields(c.line, strlen(c.line), QString::fromUtf8(c.delim));
    EXPECT_EQ(n.parts, c.parts) << '"' << c.line << '"';
    EXPECT_EQ(n.emptyAtEnd, c.emptyAtEnd) << '"' << c.line << '"';
    EXPECT_EQ(bytes.parts, c.parts) << '"' << c.line << '"';
    EXPECT_EQ(bytes.emptyAtEnd, c.emptyAtEnd) << '"' << c.line << '"';
  }
}

// The reader must return each line whole, with its line end removed, however the line falls across
// the reader's reads of the file.
TEST(LineReader, LinesOfAnyLengthWholeAcrossTheReadsOfTheFile) {
  // Lengths about the reader's pieces of the file (256 KB), so that line feeds, carriage
  // returns and lines fall on either side of a piece's end.
  const size_t piece = size_t{256} << 10;
  // The lengths put line ends near the 256 KiB boundaries: piece - 8 ends just before one, 3 *
  // piece + 5 spans more than three reads, and piece - 1 ends one byte short.
  std::vector<std::string> lines = {"first", "", std::string(piece - 8, 'a'), "b", std::string(3 * piece + 5, 'c'),
                                    std::string(piece - 1, 'd'), "x\ty", "last without a line feed"};
  // The text starts with a byte order mark, and the first line is still expected to read as
  // "first", so the reader drops the mark.
  std::string text = "\xEF\xBB\xBF";
  // Lines at even indexes end in "\n" and lines at odd indexes end in "\r\n", and the last line
  // has no line end: e.g. "first\n" then "" + "\r\n". The expected text has no carriage return, so
  // it must be removed, including when it falls at the end of a read.
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 == lines.size() ? "" : i % 2 ? "\r\n" : "\n");
  Stream in(text);
  LineReader reader(in.f);
  for (size_t i = 0; i < lines.size(); ++i) {
    // ASSERT stops the loop at the first missing line, so text() is never read after a failed
    // next().
    ASSERT_TRUE(reader.next()) << i;
    // Line numbers count from 1, and empty lines count too.
    EXPECT_EQ(reader.number(), static_cast<int64_t>(i + 1));
    EXPECT_EQ(std::string(reader.text(), reader.size()), lines[i]) << i;
    // The text is NUL-terminated just past its size, so it can be handed to C string functions.
    EXPECT_EQ(reader.text()[reader.size()], '\0');
  }
  // A false next() with no failure means end of file rather than a read error.
  EXPECT_FALSE(reader.next());
  EXPECT_FALSE(reader.failed());
}

// A trait is any line that is not empty after its line end is removed; a line of only blanks
// counts. The number of individuals is the count of parts after the name on the first trait line,
// trailing empty parts included: "t1 1 2 3 " gives 4. "t1  1 2" gives t1, "", 1, 2, so 3.
TEST(PhenotypeCount, TraitsAreNonEmptyLinesAndIndividualsComeFromTheFirst) {
  struct Case {
    const char* text;
    const char* delim;
    int traits, individuals;
  } cases[] = {
      {"", " ", 0, 0},
      {"\n\n", " ", 0, 0},
      {"t1 1 2 3\nt2 4 5 6\n", " ", 2, 3},
      {"\nt1 1 2 3\r\n\r\nt2 4 5 6", " ", 2, 3},
      {"t1 1 2 3 \n", " ", 1, 4},
      {"t1  1 2\n", " ", 1, 3},
      {"t1\t1\t2\n   \n", " ", 2, 0},  // a line of blanks is a trait
      {"t1\t1\t2\n", "\t", 1, 2},
      {"t1,1,2\nt2,3,4\n", ",", 2, 2},
      {"name\n", " ", 1, 0},
  };
  for (const Case& c : cases) {
    Stream s(c.text);
    PhenotypeCount count;
    // Stop the case if counting fails, so the count fields are never checked after a failure.
    ASSERT_TRUE(countPhenotypes(s.f, QString::fromUtf8(c.delim), &count));
    EXPECT_EQ(count.traits, c.traits) << c.text;
    EXPECT_EQ(count.individuals, c.individuals) << c.text;
  }
}

// Names and values read by readPhenotypes, or its error.
struct Loaded {
  // names and values are filled only when ok is true; otherwise only error is set.
  bool ok;
  std::string error;
  std::vector<std::string> names;
  std::vector<std::vector<double>> values;
};

// Allocates one name buffer and one row of individuals doubles for each trait and passes them as
// arrays of pointers indexed by trait. It copies them out only if the read succeeded, and frees
// them in either case.
Loaded loadWith(const std::string& text, int traits, int individuals, const char* missing, int threads) {
  Stream s(text);
  std::vector<char*> names(static_cast<size_t>(traits));
  std::vector<double*> rows(static_cast<size_t>(traits));
  for (int j = 0; j < traits; ++j) {
    names[j] = static_cast<char*>(malloc(100));
    rows[j] = static_cast<double*>(malloc(sizeof(double) * static_cast<size_t>(individuals)));
  }
  Loaded r;
  // -99.99 is the value stored for a field equal to the missing word, as the tests below expect.
  r.ok = readPhenotypes(s.f, traits, individuals, QByteArray(missing), -99.99, names.data(), rows.data(),
                        &r.error, threads);
  for (int j = 0; j < traits; ++j) {
    if (r.ok) {
      r.names.push_back(names[j]);
      r.values.emplace_back(rows[j], rows[j] + individuals);
    }
    free(names[j]);
    free(rows[j]);
  }
  return r;
}

// Without threads, and with worker threads parsing the lines: the same names, values and
// first error.
Loaded load(const std::string& text, int traits, int individuals, const char* missing = "NA") {
  const Loaded r = loadWith(text, traits, individuals, missing, 0);
  for (const int threads : {1, 3}) {
    const Loaded t = loadWith(text, traits, individuals, missing, threads);
    EXPECT_EQ(t.ok, r.ok) << threads << " threads";
    EXPECT_EQ(t.error, r.error) << threads << " threads";
    EXPECT_EQ(t.names, r.names) << threads << " threads";
    EXPECT_EQ(t.values, r.values) << threads << " threads";
  }
  return r;
}

TEST(PhenotypeValues, TheFirstTraitsProblemWhenSeveralHaveOne) {
  std::string text;
  for (int j = 0; j < 20; ++j) text += "t" + std::to_string(j) + (j == 7 || j == 15 ? " 1 x\n" : " 1 2\n");
  EXPECT_EQ(load(text, 20, 2).error, "line 8: trait t7, individual 2: 'x' is not a number");
  // Cutting the text before t7 leaves 7 traits, so the file ends before trait 8 is reached.
  EXPECT_EQ(load(text.substr(0, text.find("t7")), 20, 2).error, "the file ends before trait 8");
  // Asking for 25 traits still reports t7's bad value, because it comes before the end of the
  // file.
  EXPECT_EQ(load(text, 25, 2).error, "line 8: trait t7, individual 2: 'x' is not a number");
}

TEST(PhenotypeValues, NamesValuesAndTheMissingWord) {
  const Loaded r = load("bmi 1.5 NA -2e1\n\n  height\t170 NaNo 0x10\r\n", 2, 3, "NaNo");
  ASSERT_FALSE(r.ok);  // NA is not the missing word here, and not a number
  EXPECT_EQ(r.error, "line 1: trait bmi, individual 2: 'NA' is not a number");

  // The blank line is skipped, and the leading blanks and tab before "height" separate nothing.
  // "-2e1" reads as -20, and "0x10" as 16 through hexadecimal notation.
  const Loaded ok = load("bmi 1.5 NA -2e1\n\n  height\t170 NA 0x10\r\n", 2, 3);
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.names, (std::vector<std::string>{"bmi", "height"}));
  EXPECT_EQ(ok.values[0], (std::vector<double>{1.5, -99.99, -20}));
  EXPECT_EQ(ok.values[1], (std::vector<double>{170, -99.99, 16}));
}

TEST(PhenotypeValues, NaNAndInfinityAreNoNumbersUnlessTheMissingWord) {
  // Spellings of NaN and infinity, and numbers too large for a double, are refused. This holds
  // both with the default missing word and with an empty one, which matches none of them.
  for (const char* word : {"NaN", "nan", "-nan", "NAN(123)", "inf", "-Infinity", "+INF", "1e999", "-1e400"}) {
    EXPECT_EQ(load(std::string("t 1 ") + word + " 2\n", 1, 3).error,
              std::string("line 1: trait t, individual 2: '") + word + "' is not a number");
    EXPECT_EQ(load(std::string("t 1 ") + word + " 2\n", 1, 3, "").error,
              std::string("line 1: trait t, individual 2: '") + word + "' is not a number");
  }
  // A word that equals the missing word is stored as -99.99, even when it would otherwise be a NaN
  // or infinity spelling.
  for (const char* missing : {"NaN", "inf"}) {
    const Loaded r = load(std::string("t 1 ") + missing + " 2\n", 1, 3, missing);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.values[0], (std::vector<double>{1, -99.99, 2}));
  }
}

// The byte order mark at the start of the file is dropped before the first name and before
// counting, so the names are "t1" and "t2".
TEST(PhenotypeFile, ByteOrderMarkIsNoPartOfTheFirstName) {
  const std::string text = "\xEF\xBB\xBFt1 1 2 3\nt2 4 5 6\n";
  Stream s(text);
  PhenotypeCount count;
  ASSERT_TRUE(countPhenotypes(s.f, QStringLiteral(" "), &count));
  EXPECT_EQ(count.traits, 2);
  EXPECT_EQ(count.individuals, 3);
  const Loaded r = load(text, 2, 3);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.names, (std::vector<std::string>{"t1", "t2"}));
  // Only at the start of the file; a mark alone on the first line leaves it empty.
  EXPECT_EQ(load("t1 1 2 3\n\xEF\xBB\xBFt2 4 5 6\n", 2, 3).names[1], "\xEF\xBB\xBFt2");
  Stream alone("\xEF\xBB\xBF\nt1 1 2\n");
  ASSERT_TRUE(countPhenotypes(alone.f, QStringLiteral(" "), &count));
  EXPECT_EQ(count.traits, 1);
  EXPECT_EQ(count.firstLine, 2);
}

TEST(PhenotypeValues, NoMissingWordAndNumbersThatLookLikeIt) {
  // An empty missing word turns off missing values, so "NA" is refused.
  EXPECT_EQ(load("t 1 NA 2\n", 1, 3, "").error, "line 1: trait t, individual 2: 'NA' is not a number");
  // The default missing word "NA" is matched case-sensitively, so "na" is refused.
  EXPECT_EQ(load("t 1 na 2\n", 1, 3).error, "line 1: trait t, individual 2: 'na' is not a number");
}

// A value of 400+ digits must read exactly as strtod reads the same text, so the field is not cut
// before it is parsed.
TEST(PhenotypeValues, LongNamesAndValuesAreKeptWhole) {
  const std::string name(300, 'n');
  const std::string value = "1." + std::string(400, '5');
  const Loaded r = load(name + " " + value + " 2\n", 1, 2);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.names[0], name);
  EXPECT_EQ(r.values[0][0], strtod(value.c_str(), nullptr));
}

// A blank-only line is a trait with an empty name, hence "trait  has". Trailing characters such as
// "3x", a lone "-" and "1,5" (in the test's locale) are not numbers.
TEST(PhenotypeValues, RefusedTraitsNameTheTraitAndThePosition) {
  struct Case {
    std::string text;
    int traits;
    const char* error;
  } cases[] = {
      {"a 1 2 3\nb 1 2\n", 2, "line 2: trait b has no value for individual 3"},
      {"a 1 2 3\n\nb\n", 2, "line 3: trait b has no value for individual 1"},
      {"a 1 2 3\n   \n", 2, "line 2: trait  has no value for individual 1"},
      {"a 1 2 3 4\n", 1, "line 1: trait a has more than 3 values"},
      {"a 1 2 3x\n", 1, "line 1: trait a, individual 3: '3x' is not a number"},
      {"a 1 - 3\n", 1, "line 1: trait a, individual 2: '-' is not a number"},
      {"a 1,5 2 3\n", 1, "line 1: trait a, individual 1: '1,5' is not a number"},
      {"a 1 2 3\n", 2, "the file ends before trait 2"},
  };
  // Every case expects 3 individuals.
  for (const Case& c : cases) EXPECT_EQ(load(c.text, c.traits, 3).error, c.error) << c.text;
}

}  // namespace
