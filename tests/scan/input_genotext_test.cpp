// The genotype text parser: word conversion, fields and lines in any pieces, refused lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scan/genotext.h"

namespace {

TEST(CtextToFloat, FixedFormatValues) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"1", 1.0f},       {"0", 0.0f},          {"0.5", 0.5f},   {"1.000", 1.0f},
      {"0.1234", 0.123f}, {"0.999", 0.99899995f}, {".5", 0.0f},  {"2", 0.0f},
      {"1.5", 1.5f},     {"-0.5", 0.05f},      {"0,9", 0.9f},   {"1e-5", 1.05f},
      {"0.333", 0.333f}, {"0.25", 0.25f},      {"", 0.0f},
  };
  for (const Case& c : cases) {
    char text[10] = {};
    memcpy(text, c.text, strlen(c.text));
    const float v = ctextToFloat(text, static_cast<int>(strlen(c.text)) - 1);
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(CtextToFloat, SumsAreRoundedToSinglePrecisionStepByStep) {
  const char text[10] = "0.999";
  // One step below the float nearest to 0.999.
  EXPECT_EQ(ctextToFloat(text, 4), std::nextafter(0.999f, 0.0f));
  EXPECT_EQ(ctextToFloat(text, 4), 0.99899995f);
}

// The value of a word that must be taken; NaN (never a value) when it is refused.
float wordValue(const std::string& text) {
  float v = std::nanf("");
  const bool taken = readGenotypeWord(text.data(), text.size(), &v);
  EXPECT_TRUE(taken) << "'" << text << "' refused";
  return v;
}

TEST(GenotypeWord, WordsThatAreNoProbabilityAreRefused) {
  const std::string refused[] = {
      // Letters, signs, words for no number, other bases.
      "s1", "s11", "rs1", "A", "x", "NA", "na", "nan", "NaN", "inf", "-inf", "0x1", "0x0.8p0", "0X1",
      "-0.1", "-0", "+0.5", "+1", "-5e-1", "+5e-1", "0.5-", "1.0.0", "0..5", "0.,5", "0.5.", "..5",
      // Integer parts other than 0 or 1, leading zeros included (they would misread).
      "2", "2.5", "10", "9", "1.5e1", "2e0", "1e1", "1E5", "1e999999999", "00", "01", "00.5", "11",
      // No digit, or a half-written number.
      "", ".", ",", "e", "E5", "e5", ".e1", "1e", "1e-", "1e+", "1ee5", "1e5x", "0.1e", "1e1.5",
      // Bytes of the line that are no part of a word here.
      "0.5\r", "\r", "0.5\t", "0\t0", "\xEF\xBB\xBF" "0", "0\xC2\xA0", std::string("0\0", 2), "0.5 ",
  };
  for (const std::string& word : refused) {
    float v = 42.0f;
    EXPECT_FALSE(readGenotypeWord(word.data(), word.size(), &v)) << "'" << word << "'";
    EXPECT_EQ(v, 42.0f) << "'" << word << "'";
  }
}

TEST(GenotypeWord, FixedFormsKeepTheirConversion) {
  // Every word of "0" or "1", a point or comma, and up to six digits reads as ctextToFloat
  // reads its first five characters, bit for bit.
  std::mt19937 rng(5);
  for (const char first : {'0', '1'}) {
    EXPECT_EQ(wordValue(std::string(1, first)), first == '1' ? 1.0f : 0.0f);
    for (const char point : {'.', ','}) {
      for (int digits = 0; digits <= 6; ++digits) {
        // All words up to three digits, a sample of the longer ones.
        const int words = digits <= 3 ? static_cast<int>(std::pow(10, digits)) : 3000;
        for (int w = 0; w < words; ++w) {
          std::string word{first, point};
          for (int d = 0, rest = w; d < digits; ++d, rest /= 10)
            word += static_cast<char>('0' + (digits <= 3 ? rest % 10 : static_cast<int>(rng() % 10)));
          char ctext[16] = {};
          memcpy(ctext, word.data(), word.size());
          const float today = ctextToFloat(ctext, word.size() > 5 ? 4 : static_cast<int>(word.size()) - 1);
          ASSERT_EQ(wordValue(word), today) << word;
        }
      }
    }
  }
  EXPECT_EQ(wordValue("0.999"), 0.99899995f);
  EXPECT_EQ(wordValue("0.1239"), 0.123f);
  EXPECT_EQ(wordValue("1.5"), 1.5f);
  EXPECT_EQ(wordValue("1.999"), ctextToFloat("1.999", 4));
}

TEST(GenotypeWord, LeadingPointReadsAsZeroPoint) {
  for (const char* digits : {"5", "25", "125", "999", "1239", "0001", "3333333333", "0"}) {
    for (const char point : {'.', ','}) {
      const std::string word = std::string(1, point) + digits;
      EXPECT_EQ(wordValue(word), wordValue("0" + word)) << word;
    }
  }
  EXPECT_EQ(wordValue(".5"), 0.5f);
  EXPECT_EQ(wordValue(".5"), wordValue("0.5"));
}

TEST(GenotypeWord, ExponentFormReadsAsItsFixedForm) {
  struct Case {
    const char* exponent;
    const char* fixed;
  } cases[] = {
      {"1e-05", "0.00001"},      {"2.5E-4", "0.00025"},     {"9.99e-01", "0.999"},
      {"9.999e-1", "0.9999"},    {"1.000000e+00", "1.000"}, {"5.000000e-01", "0.5"},
      {"3.33e-1", "0.333"},      {"1e0", "1"},              {"1E+0", "1"},
      {"0e0", "0"},              {"0.0e+00", "0"},          {".5e0", "0.5"},
      {"5.e-1", "0.5"},          {"00012e-3", "0.012"},     {"0.00012e2", "0.012"},
      {"15e-1", "1.5"},          {"2e-1", "0.2"},           {"1e-999999999", "0"},
      {"1.23456789e-1", "0.123"}, {"12345e-5", "0.12345"},  {"1,5e-1", "0.15"},
      {",5e0", "0.5"},           {"0e999999", "0"},
      // Truncation sees the digits written, as in fixed form.
      {"8.999999999999999e-03", "0.008999999999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wordValue(c.exponent), wordValue(c.fixed)) << c.exponent;
  }
  EXPECT_EQ(wordValue("9.99e-01"), 0.99899995f);
  EXPECT_EQ(wordValue("1e-05"), 0.0f);  // once read as 1.05
}

TEST(GenotypeWord, EveryThreeDecimalValueAgreesInBothForms) {
  char fixed[32], exponent[32];
  for (int k = 0; k <= 1000; ++k) {
    snprintf(fixed, sizeof fixed, "%.3f", k / 1000.0);
    for (const char* format : {"%e", "%.2e", "%E", "%.3e", "%.9e"}) {
      snprintf(exponent, sizeof exponent, format, k / 1000.0);
      ASSERT_EQ(wordValue(exponent), wordValue(fixed)) << exponent << " vs " << fixed;
    }
  }
}

TEST(GenotypeWord, TextsThatAreNoExponentFormHaveNoFixedForm) {
  for (const char* text : {"1e", "1e-", "e5", "1.2.3e4", "1e5x", "1ee5", "NaN", "0.1e", "-", "1e+", "-5e-1", "+5e-1", "1,2.3e1"}) {
    char out[5];
    EXPECT_EQ(exponentFixedForm(text, strlen(text), out), 0) << text;
  }
}

// What the parser hands over for one marker.
struct Marker {
  std::string chrom, rsnumber, position, alleleA, alleleB;
  std::vector<float> values;
  bool operator==(const Marker& o) const {
    return chrom == o.chrom && rsnumber == o.rsnumber && position == o.position &&
           alleleA == o.alleleA && alleleB == o.alleleB && values == o.values;
  }
};

struct Parse {
  std::vector<Marker> markers;
  bool ok = true;
  std::string error;
};

struct Harness {
  std::string chrom, rsnumber, rsposition, alleleA, alleleB;
  std::vector<float> values;
  Parse result;

  static void onMarker(void* self) {
    Harness& h = *static_cast<Harness*>(self);
    h.result.markers.push_back({h.chrom, h.rsnumber, h.rsposition, h.alleleA, h.alleleB, h.values});
  }

  // Feeds text cut at the given positions (ascending), then ends the data.
  Parse runCut(const std::string& text, int nvalues, const std::vector<size_t>& cuts) {
    values.assign(static_cast<size_t>(nvalues), -7.0f);
    std::string* const fields[5] = {&chrom, &rsnumber, &rsposition, &alleleA, &alleleB};
    GenotypeTextParser parser(fields, values.data(), nvalues, onMarker, this);
    size_t at = 0;
    for (size_t i = 0; i <= cuts.size() && result.ok; ++i) {
      const size_t to = i < cuts.size() ? cuts[i] : text.size();
      // Each piece in a block of its own, so that reading past a piece shows under ASan.
      const std::vector<char> piece(text.begin() + static_cast<std::ptrdiff_t>(at),
                                    text.begin() + static_cast<std::ptrdiff_t>(to));
      result.ok = parser.feed(piece.data(), piece.size());
      at = to;
    }
    if (result.ok) result.ok = parser.finish();
    result.error = parser.error();
    return result;
  }

  // Feeds text in pieces of `piece` bytes (0: all at once), then ends the data.
  Parse run(const std::string& text, int nvalues, size_t piece = 0) {
    values.assign(static_cast<size_t>(nvalues), -7.0f);
    std::string* const fields[5] = {&chrom, &rsnumber, &rsposition, &alleleA, &alleleB};
    GenotypeTextParser parser(fields, values.data(), nvalues, onMarker, this);
    if (piece == 0) piece = text.size() ? text.size() : 1;
    for (size_t at = 0; at < text.size() && result.ok; at += piece)
      result.ok = parser.feed(text.data() + at, std::min(piece, text.size() - at));
    if (result.ok) result.ok = parser.finish();
    result.error = parser.error();
    return result;
  }
};

Parse parse(const std::string& text, int nvalues, size_t piece = 0) {
  Harness h;
  return h.run(text, nvalues, piece);
}

TEST(GenotypeText, FieldsAndValuesOfEachLine) {
  const Parse p = parse("1 rs1 100 A G 1 0 0 0 0.5 0.5\nX rs2 200 CT T 0 0.25 0.75 0.999 0 0\n", 6);
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.markers.size(), 2u);
  EXPECT_EQ(p.markers[0], (Marker{"1", "rs1", "100", "A", "G", {1, 0, 0, 0, 0.5f, 0.5f}}));
  EXPECT_EQ(p.markers[1], (Marker{"X", "rs2", "200", "CT", "T", {0, 0.25f, 0.75f, 0.99899995f, 0, 0}}));
}

TEST(GenotypeText, ResultDoesNotDependOnPieceSize) {
  // Long identifiers and values so that boundaries fall inside every kind of field.
  std::string text;
  for (int line = 0; line < 20; ++line) {
    text += std::to_string(line % 23) + " rs" + std::string(static_cast<size_t>(line * 7), 'x') + " " +
            std::to_string(1000 + line) + " A GT";
    for (int v = 0; v < 9; ++v) text += " 0." + std::to_string((line * 37 + v * 11) % 1000) + "7";
    text += line % 3 == 0 ? " \n" : "\n";
  }
  text += "\n";  // an empty last line
  const Parse whole = parse(text, 9);
  ASSERT_TRUE(whole.ok) << whole.error;
  ASSERT_EQ(whole.markers.size(), 20u);
  for (size_t piece : {1, 2, 3, 5, 7, 64, 1000}) {
    const Parse split = parse(text, 9, piece);
    ASSERT_TRUE(split.ok) << piece << ": " << split.error;
    EXPECT_EQ(split.markers, whole.markers) << "piece size " << piece;
  }
}

Parse parseCut(const std::string& text, int nvalues, const std::vector<size_t>& cuts) {
  Harness h;
  return h.runCut(text, nvalues, cuts);
}

TEST(GenotypeText, CutAtEveryPositionGivesTheSameMarkers) {
  // Words of every length and form, so that cuts fall inside and beside every kind of value;
  // their expected values come from the word conversion.
  const char* const texts[] = {"0",     "1",     "0.5",   "0.25",  "0.937", "1.000", "0.1234", "0.99999",
                               "1.",    "0,9",   ".5",    ",125",  "1e-05", "2.5E-4", "9.99e-01", "0.",
                               "5e-1",  "1,5e-1", "0e0",  "0.0001e3", "1.5", "0.333333333333", "1,", "00012e-3"};
  const int kTexts = sizeof texts / sizeof texts[0];
  std::string text = "\xEF\xBB\xBF";
  std::vector<Marker> expected;
  for (int line = 0; line < 12; ++line) {
    const bool crlf = line % 3 == 1;
    const int trailingBlanks = line % 4 == 2 ? 1 : line % 5 == 3 ? 2 : 0;
    Marker m{line % 5 == 4 ? "chr1_KI270706v1_random" : std::to_string(line + 1), "rs" + std::to_string(line),
             std::to_string(100 * line), "A", line % 2 ? "ACGT" : "G", {}};
    text += m.chrom + " " + m.rsnumber + " " + m.position + " " + m.alleleA + " " + m.alleleB;
    for (int v = 0; v < 6; ++v) {
      const std::string value = texts[(line * 7 + v * 5) % kTexts];
      text += " " + value;
      m.values.push_back(wordValue(value));
    }
    text += std::string(static_cast<size_t>(trailingBlanks), ' ');
    text += crlf ? "\r\n" : "\n";
    if (line == 6) text += "\n";  // an empty line
    expected.push_back(m);
  }
  ASSERT_EQ(parseCut(text, 6, {}).markers, expected);
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    const Parse p = parseCut(text, 6, {cut});
    ASSERT_TRUE(p.ok) << cut << ": " << p.error;
    ASSERT_EQ(p.markers, expected) << "cut at " << cut;
  }
  // Two cuts, at every pair of positions in the first lines.
  for (size_t a = 0; a < 200; ++a) {
    for (size_t b = a; b < 200; ++b) ASSERT_EQ(parseCut(text, 6, {a, b}).markers, expected) << a << " " << b;
  }
}

TEST(GenotypeText, LineEndsAndBlankLines) {
  const Marker m1{"1", "rs1", "10", "A", "C", {1, 0, 0.5f}};
  const Marker m2{"2", "rs2", "20", "G", "T", {0, 0.25f, 0}};
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"LF", "1 rs1 10 A C 1 0 0.5\n2 rs2 20 G T 0 0.25 0\n"},
      {"CRLF", "1 rs1 10 A C 1 0 0.5\r\n2 rs2 20 G T 0 0.25 0\r\n"},
      {"no final line feed", "1 rs1 10 A C 1 0 0.5\n2 rs2 20 G T 0 0.25 0"},
      {"empty lines skipped", "\n1 rs1 10 A C 1 0 0.5\n\n\n2 rs2 20 G T 0 0.25 0\n\n"},
      {"CRLF empty lines skipped", "\r\n1 rs1 10 A C 1 0 0.5\r\n\r\n2 rs2 20 G T 0 0.25 0\r\n"},
      {"trailing blank", "1 rs1 10 A C 1 0 0.5 \n2 rs2 20 G T 0 0.25 0 \n"},
      {"trailing blank, CRLF", "1 rs1 10 A C 1 0 0.5 \r\n2 rs2 20 G T 0 0.25 0 \r\n"},
      {"two trailing blanks", "1 rs1 10 A C 1 0 0.5  \n2 rs2 20 G T 0 0.25 0  \n"},
      {"two trailing blanks, CRLF", "1 rs1 10 A C 1 0 0.5  \r\n2 rs2 20 G T 0 0.25 0  \r\n"},
      {"one and two trailing blanks", "1 rs1 10 A C 1 0 0.5  \n2 rs2 20 G T 0 0.25 0 \n"},
      {"two trailing blanks, no final line feed", "1 rs1 10 A C 1 0 0.5\n2 rs2 20 G T 0 0.25 0  "},
  };
  for (const Case& c : cases) {
    const Parse p = parse(c.text, 3);
    ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
    EXPECT_EQ(p.markers, (std::vector<Marker>{m1, m2})) << c.name;
  }
}

TEST(GenotypeText, LongValueTextsCountOnlyTheirFirstCharacters) {
  const Parse p = parse("1 rs1 10 A C 0.3333333333333 0.66666666666666666 0.0000000000001\n", 3);
  ASSERT_TRUE(p.ok) << p.error;
  ASSERT_EQ(p.markers.size(), 1u);
  EXPECT_EQ(p.markers[0].values, (std::vector<float>{0.333f, 0.666f, 0}));
}

TEST(GenotypeText, MarkerFieldsOfAnyLengthAreKeptWhole) {
  const std::string chrom = "chr22_KI270739v1_random", rs(5000, 'r'), pos(40, '9'), a(70000, 'A'), b(3, 'C');
  const std::string line = chrom + " " + rs + " " + pos + " " + a + " " + b + " 1 0 0\n";
  for (size_t piece : {0, 1, 7, 4096}) {
    const Parse p = parse(line + "1 rs2 5 G T 0 1 0\n", 3, piece);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.markers.size(), 2u);
    EXPECT_EQ(p.markers[0], (Marker{chrom, rs, pos, a, b, {1, 0, 0}})) << piece;
    EXPECT_EQ(p.markers[1], (Marker{"1", "rs2", "5", "G", "T", {0, 1, 0}})) << piece;
  }
}

TEST(GenotypeText, ByteOrderMarkAtTheStartIsSkipped) {
  const Marker m{"1", "rs1", "10", "A", "C", {1, 0, 0.5f}};
  for (size_t piece : {0, 1, 2}) {
    const Parse p = parse("\xEF\xBB\xBF" "1 rs1 10 A C 1 0 0.5\n", 3, piece);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.markers, (std::vector<Marker>{m})) << piece;
    // Only a whole mark at the very start is one; other bytes stay in their field.
    const Parse part = parse("\xEF\xBB" "1 rs1 10 A C 1 0 0.5\n", 3, piece);
    ASSERT_TRUE(part.ok) << part.error;
    ASSERT_EQ(part.markers.size(), 1u);
    EXPECT_EQ(part.markers[0].chrom, "\xEF\xBB" "1");
    const Parse later = parse("1 rs1 10 A C 1 0 0.5\n\xEF\xBB\xBF" "2 rs1 10 A C 1 0 0.5\n", 3, piece);
    ASSERT_TRUE(later.ok) << later.error;
    ASSERT_EQ(later.markers.size(), 2u);
    EXPECT_EQ(later.markers[1].chrom, "\xEF\xBB\xBF" "2");
  }
  const Parse onlyPart = parse("\xEF\xBB", 3);
  EXPECT_FALSE(onlyPart.ok);  // a line of one field, not a mark
}

TEST(GenotypeText, RefusedLinesNameTheLineAndTheReason) {
  const std::string good = "1 rs1 10 A C 1 0 0\n";
  struct Case {
    std::string text;
    size_t markersBefore;
    const char* error;
  } cases[] = {
      {good + "1 rs2 11 A C 1 0\n", 1, "line 2: 2 genotype values, expected 3"},
      {good + good + "1 rs2 11 A C 1 0 0 1\n", 2, "line 3: 4 genotype values, expected 3"},
      {good + "1 rs2 11 A C 1 0 \n", 1, "line 2: 2 genotype values, expected 3"},
      {good + "1 rs2 11 A C 1 0  \n", 1, "line 2: 2 genotype values, expected 3"},
      {good + "1 rs2 11 A C 1 0 0 1  \n", 1, "line 2: 4 genotype values, expected 3"},
      {good + "1 rs2 11 A C\n", 1, "line 2: 0 genotype values, expected 3"},
      {good + "1 rs2 11\n", 1, "line 2: 0 genotype values, expected 3"},
      {good + "1\trs2\t11\tA\tC\t1\t0\t0\n", 1, "line 2: 0 genotype values, expected 3"},
      {good + "1 rs2 11 A C 1 0", 1, "line 2: 2 genotype values, expected 3"},
      // The first word of a line that is no probability, by its position among the values.
      {"chr id pos a b s1 s1 s1\n" + good, 0, "line 1: value 1 ('s1') is not a probability"},
      {good + "1 rs2 11 A C 0 -0.1 1\n", 1, "line 2: value 2 ('-0.1') is not a probability"},
      {good + "1 rs2 11 A C 0 0 10\n", 1, "line 2: value 3 ('10') is not a probability"},
      {good + "1 rs2 11 A C 2 0 0\n", 1, "line 2: value 1 ('2') is not a probability"},
      {good + "1 rs2 11 A C 0 2.5 0\n", 1, "line 2: value 2 ('2.5') is not a probability"},
      {good + "1 rs2 11 A C NA NA NA\n", 1, "line 2: value 1 ('NA') is not a probability"},
      {good + "1 rs2 11 A C 0 nan 0\n", 1, "line 2: value 2 ('nan') is not a probability"},
      {good + "1 rs2 11 A C 0x1 0 0\n", 1, "line 2: value 1 ('0x1') is not a probability"},
      {good + "1 rs2 11 A C 0 1e1 0\n", 1, "line 2: value 2 ('1e1') is not a probability"},
      // An empty field between two blanks, named even when a refused word follows it.
      {good + "1 rs2 11 A C 1  0\n", 1, "line 2: value 2 ('') is not a probability"},
      {good + "1 rs2 11 A C 1  x\n", 1, "line 2: value 2 ('') is not a probability"},
      {good + "1 rs2 11 A C  1 0 0\n", 1, "line 2: value 1 ('') is not a probability"},
      // Three blanks at the end are more than the trailing blanks.
      {good + "1 rs2 11 A C 1 0 0   \n", 1, "line 2: value 4 ('') is not a probability"},
      {good + "1 rs2 11 A C 1 0 0   \r\n", 1, "line 2: value 4 ('') is not a probability"},
      // A refused word comes before a count that is wrong.
      {good + "1 rs2 11 A C 1 0 0 0 x\n", 1, "line 2: value 5 ('x') is not a probability"},
      {good + "1 rs2 11 A C 1 x\n", 1, "line 2: value 2 ('x') is not a probability"},
      // Control bytes are shown escaped, long words by their start.
      {good + "1 rs2 11 A C 1 0\t0 0\n", 1, "line 2: value 2 ('0\\x090') is not a probability"},
      {good + "1 rs2 11 A C 1 0\r 0\n", 1, "line 2: value 2 ('0\\x0D') is not a probability"},
      {good + "1 rs2 11 A C 1 0 0." + std::string(60, '1') + "x\n", 1,
       "line 2: value 3 ('0.11111111111111111111111111111111111111...') is not a probability"},
  };
  for (const Case& c : cases) {
    for (size_t piece : {0, 1, 2, 4, 5, 64}) {
      const Parse p = parse(c.text, 3, piece);
      EXPECT_FALSE(p.ok) << c.error;
      EXPECT_EQ(p.error, c.error);
      EXPECT_EQ(p.markers.size(), c.markersBefore) << c.error;
    }
  }
}

TEST(GenotypeText, NothingIsReadAfterARefusedLine) {
  Harness h;
  float values[3];
  std::string* const fields[5] = {&h.chrom, &h.rsnumber, &h.rsposition, &h.alleleA, &h.alleleB};
  int markers = 0;
  GenotypeTextParser parser(fields, values, 3, [](void* n) { ++*static_cast<int*>(n); }, &markers);
  EXPECT_FALSE(parser.feed("1 rs1 10 A C 1\n", 15));
  EXPECT_FALSE(parser.feed("1 rs1 10 A C 1 0 0\n", 19));
  EXPECT_FALSE(parser.finish());
  EXPECT_EQ(markers, 0);
  EXPECT_EQ(parser.line(), 1);
}

}  // namespace

namespace {

// Random genotype text: mostly the common value shapes ("0", "1", "0.ddd") in long lines, with
// every other kind of word, field and line end mixed in, and the values each line must give
// by the word conversion field by field. With refuse set, one word of one line is one that is
// no probability, and error says how the parse must end.
struct RandomText {
  std::string text;
  std::vector<Marker> expected;  // the markers before the refused line, if any
  std::string error;
};

const char* const kRefusedWords[] = {"s1", "NA", "nan", "-0.5", "+1", "2", "2.5", "10", "00.5", "01", "0x1",
                                     "1e1", "1e", "e5", "0.5x", "1.0.0", ".", "-", "", "\xC2\xBD", "0\\5"};

RandomText randomText(std::mt19937* rng, int nvalues, bool odd, bool onlyCalls = false, bool refuse = false) {
  std::mt19937& r = *rng;
  auto pick = [&r](int n) { return static_cast<int>(r() % static_cast<unsigned>(n)); };
  const char* const kOddValues[] = {"1e-05", "2.5E-4", "9.99e-01", ".5", ",25", "1.5", "0.1234567", "0,9", "1.000",
                                    "0.00012e2", "00012e-3", "0.", "1,", "5e-1", "1,5e-1", "0e0", "1.999"};
  RandomText out;
  const int lines = 1 + pick(6);
  const int refusedLine = refuse ? pick(lines) : -1;
  // An empty field at the end of its line would be a trailing blank.
  const int refusedValue = pick(nvalues > 1 ? nvalues - 1 : 1);
  for (int line = 0; line < lines; ++line) {
    if (odd && pick(8) == 0) out.text += pick(2) ? "\n" : "\r\n";  // an empty line
    Marker m{std::to_string(pick(23)), "rs" + std::string(static_cast<size_t>(pick(odd ? 90 : 3)), 'x'),
             std::to_string(pick(100000)), "A", "G", {}};
    const int64_t lineNumber = std::count(out.text.begin(), out.text.end(), '\n') + 1;
    out.text += m.chrom + " " + m.rsnumber + " " + m.position + " " + m.alleleA + " " + m.alleleB;
    const bool crlf = odd && pick(3) == 0;
    const int trailingBlanks = odd && pick(4) == 0 ? 1 + pick(2) : 0;
    for (int v = 0; v < nvalues; ++v) {
      std::string value;
      const int kind = onlyCalls ? 0 : pick(odd ? 100 : 10);
      if (kind < 2) {
        value = pick(2) ? "1" : "0";
      } else if (kind < 10) {
        value = "0.";
        for (int d = 0; d < 3; ++d) value += static_cast<char>('0' + pick(10));
      } else if (kind < 70) {
        value = kind < 40 ? (pick(2) ? "1" : "0") : "0." + std::to_string(pick(1000));
      } else if (kind < 84) {
        value = kOddValues[pick(sizeof kOddValues / sizeof kOddValues[0])];
      } else if (kind < 90) {
        value = "0.";  // longer than a vector step
        const int n = 50 + pick(100);
        for (int i = 0; i < n; ++i) value += static_cast<char>('0' + pick(10));
      } else {
        value = std::to_string(pick(2)) + "." + std::string(static_cast<size_t>(pick(6)), '9');
      }
      if (line == refusedLine && v == refusedValue) {
        value = kRefusedWords[pick(sizeof kRefusedWords / sizeof kRefusedWords[0])];
        if (value.empty() && v + 1 == nvalues) value = "NA";
        out.error = "line " + std::to_string(lineNumber) + ": value " + std::to_string(v + 1) + " ('" + value +
                    "') is not a probability";
      }
      out.text += " " + value;
      if (line != refusedLine) m.values.push_back(wordValue(value));
    }
    out.text += std::string(static_cast<size_t>(trailingBlanks), ' ');
    out.text += crlf ? "\r\n" : "\n";
    if (refusedLine < 0 || line < refusedLine) out.expected.push_back(m);
  }
  return out;
}

// Feeds text in pieces of random sizes from 1 to maxPiece bytes.
Parse parseRandomPieces(const std::string& text, int nvalues, std::mt19937* rng, size_t maxPiece) {
  std::vector<size_t> cuts;
  for (size_t at = 0;;) {
    at += 1 + (*rng)() % maxPiece;
    if (at >= text.size()) break;
    cuts.push_back(at);
  }
  return parseCut(text, nvalues, cuts);
}

bool sameOutcome(const Parse& a, const Parse& b) {
  return a.ok == b.ok && a.error == b.error && a.markers == b.markers;
}

// Both encodings of the runs of plain values, where the processor has the VEX one. Builds
// without SSE2 have no runs: there both instances test the per-field path.
class GenotypeTextRuns : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { allowVexGenotypeRuns(GetParam()); }
  void TearDown() override { allowVexGenotypeRuns(true); }
};

INSTANTIATE_TEST_SUITE_P(Encodings, GenotypeTextRuns, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Vex" : "Sse2";
                         });

TEST_P(GenotypeTextRuns, RandomTextGivesTheValuesOfTheFieldByFieldConversion) {
  std::mt19937 rng(20261216);
  for (int round = 0; round < 400; ++round) {
    // A quarter with the common shapes alone, one in eight with hard calls alone ("0" and
    // "1", the most fields a vector step can hold).
    const bool onlyCalls = round % 8 == 1, odd = round % 4 != 0 && !onlyCalls;
    const int nvalues = (onlyCalls ? 4 : 1) * (1 + static_cast<int>(rng() % 80));
    const RandomText t = randomText(&rng, nvalues, odd, onlyCalls);
    const Parse whole = parse(t.text, nvalues);
    ASSERT_TRUE(whole.ok) << round << ": " << whole.error;
    ASSERT_EQ(whole.markers, t.expected) << "round " << round;
    // Short pieces: every field goes through the per-field path.
    ASSERT_EQ(parseRandomPieces(t.text, nvalues, &rng, 67).markers, t.expected) << "round " << round;
    ASSERT_EQ(parseRandomPieces(t.text, nvalues, &rng, 600).markers, t.expected) << "round " << round;
  }
}

TEST_P(GenotypeTextRuns, RandomTextWithAWordThatIsNoProbabilityIsRefusedAlike) {
  // The runs of plain values refuse what the per-field path refuses: the same error at the
  // same line and value, the markers before it being the same too.
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    const bool onlyCalls = round % 8 == 1, odd = round % 4 != 0 && !onlyCalls;
    const int nvalues = (onlyCalls ? 4 : 1) * (1 + static_cast<int>(rng() % 80));
    const RandomText t = randomText(&rng, nvalues, odd, onlyCalls, true);
    const Parse whole = parse(t.text, nvalues);
    ASSERT_FALSE(whole.ok) << round;
    ASSERT_EQ(whole.error, t.error) << "round " << round;
    ASSERT_EQ(whole.markers, t.expected) << "round " << round;
    for (size_t maxPiece : {1, 67, 600}) {
      const Parse split = parseRandomPieces(t.text, nvalues, &rng, maxPiece);
      ASSERT_TRUE(sameOutcome(whole, split)) << "round " << round << ": " << whole.error << " / " << split.error;
    }
  }
}

TEST_P(GenotypeTextRuns, RandomTextWithOtherValueCountsIsRefusedAlike) {
  // Lines with more or fewer values than expected, refused at the same line with the same
  // message whatever the pieces, the values before it being the same too.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    const int written = 3 + static_cast<int>(rng() % 60);
    const RandomText t = randomText(&rng, written, round % 2 == 0);
    const int nvalues = written + static_cast<int>(rng() % 5) - 2;
    const Parse whole = parse(t.text, nvalues);
    if (nvalues == written) continue;
    ASSERT_FALSE(whole.ok);
    for (size_t maxPiece : {1, 67, 600}) {
      const Parse split = parseRandomPieces(t.text, nvalues, &rng, maxPiece);
      ASSERT_TRUE(sameOutcome(whole, split))
          << "round " << round << ": " << whole.error << " / " << split.error;
    }
  }
}

}  // namespace

namespace {

// The line counts that cut genotype text into jobs: the lines and markers the parser would
// see, whatever the pieces the bytes arrive in.
TEST(GenotypeLineCounter, CountsLinesAndMarkersAsTheParserSeesThem) {
  struct Case {
    const char* name;
    std::string text;
    int64_t lines, markers;
  };
  const Case cases[] = {
      {"plain lines", "a b\nc d\n", 2, 2},
      {"empty and CR lines are no markers", "\n\r\na\n\r\n\n", 5, 1},
      {"a blank is a marker (refused later)", " \n", 1, 1},
      {"CR then text is a marker", "\rx\n", 1, 1},
      {"byte-order mark before an empty first line", "\xEF\xBB\xBF\nx\n", 2, 1},
      {"byte-order mark before a CR first line", "\xEF\xBB\xBF\r\nx\n", 2, 1},
      {"a byte-order mark only counts first", "x\n\xEF\xBB\xBF\n", 2, 2},
      {"part of a mark is data", "\xEF\xBB\n", 1, 1},
      {"a last line without line feed is not counted yet", "a\nb", 1, 1},
      {"long line", std::string(100000, 'v') + "\n\n", 2, 1},
  };
  for (const Case& c : cases) {
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, c.text.size()}) {
      SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
      LineCounter counter;
      size_t ends = 0;  // bytes through the last line end
      for (size_t at = 0; at < c.text.size(); at += piece) {
        const char* data = c.text.data() + at;
        size_t n = std::min(piece, c.text.size() - at);
        while (n > 0) {
          const size_t used = counter.take(data, n);
          if (used == 0) break;
          ASSERT_EQ(data[used - 1], '\n');
          ends = static_cast<size_t>(data + used - c.text.data());
          data += used;
          n -= used;
        }
      }
      EXPECT_EQ(counter.lines(), c.lines);
      EXPECT_EQ(counter.markers(), c.markers);
      EXPECT_EQ(ends, c.text.rfind('\n') + 1);
    }
  }
}

}  // namespace
