// The front end: mode search and table, switches, elapsed-time line and the console of a run.
#include <gtest/gtest.h>

#include "app/frontend.h"
#include "tests/support/e2e.h"

namespace {

using e2e::epilogue;
using e2e::maskTimes;
using e2e::preamble;

// Each case sits on one side of a unit boundary: 999 and 1000, 59999 and 60000, 3599999 and
// 3600000. From one hour up the line starts with an extra line feed. For example, 3723004 ms gives
// 1 h 2 min 3 sec 4 msec, and 90 hours stay as hours.
TEST(ElapsedLine, EachFormAtItsBoundary) {
  struct Case {
    int64_t ms;
    const char* line;
  } cases[] = {
      {0, "DONE in 0 msec\n\n"},
      {999, "DONE in 999 msec\n\n"},
      {1000, "DONE in 1 sec 0 msec\n\n"},
      {59999, "DONE in 59 sec 999 msec\n\n"},
      {60000, "DONE in 1 min 0 sec 0 msec\n\n"},
      {3599999, "DONE in 59 min 59 sec 999 msec\n\n"},
      {3600000, "\nDONE in 1 h 0 min 0 sec 0 msec\n\n"},
      {3600000 + 2 * 60000 + 3 * 1000 + 4, "\nDONE in 1 h 2 min 3 sec 4 msec\n\n"},
      {90 * 3600000LL + 61001, "\nDONE in 90 h 1 min 1 sec 1 msec\n\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatElapsed(c.ms), c.line) << c.ms;
}

// Only a word right after -M or -m counts, taken as it stands even when it looks like a flag, and
// the first flag with a word after it wins. In {"x", "-M", "-m", "gwas"} the flag at index 1 is
// followed by "-m", so the word is "-m".
TEST(ModeSearch, FlagMustStandBeforeTheLastWord) {
  struct Case {
    std::vector<std::string> words;
    bool missing;
    std::string word;
  } cases[] = {
      {{"-M"}, true, ""},
      {{"gwas"}, true, ""},
      {{"-pfile", "a", "-M"}, true, ""},
      {{"-M", "gwas"}, false, "gwas"},
      {{"-m", "extract"}, false, "extract"},
      {{"-M", "extract", "-M", "gwas"}, false, "extract"},
      {{"-M", "-file", "x"}, false, "-file"},
      {{"x", "-M", "-m", "gwas"}, false, "-m"},
  };
  for (const Case& c : cases) {
    const ModeSearch s = searchModeWord(c.words);
    EXPECT_EQ(s.missing, c.missing) << c.words.size();
    if (!c.missing) {
      EXPECT_EQ(s.word, c.word);
    }
  }
}

// "gwas" and "GWAS" give the same entry while mixed case gives none; the table holds that entry
// plus the twelve listed words, 13 in all.
TEST(ModeTable, WordsAreExactAndCaseSensitive) {
  EXPECT_EQ(findMode("gwas"), findMode("GWAS"));
  ASSERT_NE(findMode("gwas"), nullptr);
  EXPECT_EQ(findMode("Gwas"), nullptr);
  EXPECT_EQ(findMode("Extract"), nullptr);
  EXPECT_EQ(findMode(""), nullptr);
  EXPECT_EQ(findMode(std::string(60, 'x')), nullptr);
  for (const char* w : {"extract", "combitable", "transpose", "fragmentrows", "singlemath",
                        "changedelim", "remseqdup", "multicount", "findbetter", "multifilter",
                        "combifilter", "extractid"})
    EXPECT_NE(findMode(w), nullptr) << w;
  EXPECT_EQ(modeTable().size(), 13u);
}

TEST(CollectSwitches, EveryPositionIsExaminedValuesIncluded) {
  const Mode& extract = *findMode("extract");
  // Every index is tried as an option of the mode, even one just taken as a value: "-out" takes
  // "-file", then "-file" takes "data.txt". -M and -pfile are skipped, repeats are kept, and the
  // last word "-delim" has no value, so it is dropped.
  const std::vector<std::string> words = {"-M", "extract", "-out", "-file", "data.txt", "-pfile",
                                          "p", "-rows", "1", "-rows", "2", "-delim"};
  const QStringList expected = {"-out", "-file", "-file", "data.txt", "-rows", "1", "-rows", "2"};
  EXPECT_EQ(collectSwitches(words, extract), expected);
}

TEST(CollectSwitches, ValuesAreDecodedAsUtf8) {
  const Mode& extract = *findMode("extract");
  const QStringList got = collectSwitches({"-file", "d\xc3\xa4ta.txt"}, extract);
  ASSERT_EQ(got.size(), 2);
  EXPECT_EQ(got[1], QString::fromUtf8("d\xc3\xa4ta.txt"));
  // The nine bytes hold one two-byte UTF-8 character, so the text is eight characters long.
  EXPECT_EQ(got[1].size(), 8);
}

// The whole console of runs that stop in the front end, or reach a mode that runs cleanly on
// the given words.
TEST(FrontEnd, ConsoleAndStatus) {
  const std::string missing = "You need to specify the mode '-M'\n\n";
  // With no words the run ends with status 0. A flag with no word after it lists every word,
  // numbered from 1, and ends with status 1. An unknown word is quoted as given, even when it is
  // empty or 60 characters long.
  struct Case {
    std::vector<std::string> words;
    int status;
    std::string console;
  } cases[] = {
      {{}, 0, e2e::banner() + "\nSTART TIME: <time>\n\n" + epilogue()},
      {{"-M"}, 1, e2e::banner() + "1  -M\n" + missing},
      {{"gwas"}, 1, e2e::banner() + "1  gwas\n" + missing},
      {{"-out", "x", "-M"}, 1, e2e::banner() + "1  -out\n2  x\n3  -M\n" + missing},
      {{"-M", "-file", "x"}, 1, preamble({"-M", "-file", "x"}) + "Unknown mode '-file'\n\n"},
      {{"-M", "gwass"}, 1, preamble({"-M", "gwass"}) + "Unknown mode 'gwass'\n\n"},
      {{"-M", "Gwas"}, 1, preamble({"-M", "Gwas"}) + "Unknown mode 'Gwas'\n\n"},
      {{"-M", ""}, 1, preamble({"-M", ""}) + "Unknown mode ''\n\n"},
      {{"-M", std::string(60, 'w')}, 1,
       preamble({"-M", std::string(60, 'w')}) + "Unknown mode '" + std::string(60, 'w') + "'\n\n"},
  };
  for (const Case& c : cases) {
    const e2e::RunResult r = e2e::run(c.words);
    EXPECT_EQ(r.status, c.status) << c.console;
    // Clock times and elapsed times are masked before comparing, and nothing may reach the error
    // stream.
    EXPECT_EQ(maskTimes(r.out), c.console);
    EXPECT_EQ(r.err, "");
  }
}

// The masked elapsed line drops the hour form's leading line feed, so output matches whether or
// not a run passed an hour. A start time without seconds or year is left alone.
TEST(MaskTimes, RecognisesOnlyRealShapes) {
  EXPECT_EQ(maskTimes("\nSTART TIME: 05:28:39, Wed Dec 16 2026\n\n"), "\nSTART TIME: <time>\n\n");
  EXPECT_EQ(maskTimes("\nEND TIME: 23:59:59, Thu Jan 1 2026\n\nDONE in 12 msec\n\n"),
            "\nEND TIME: <time>\n\nDONE in <elapsed>\n\n");
  EXPECT_EQ(maskTimes("\nDONE in 1 h 2 min 3 sec 4 msec\n\n"), "DONE in <elapsed>\n\n");
  EXPECT_EQ(maskTimes("\nSTART TIME: 5:28, Wed\n\n"), "\nSTART TIME: 5:28, Wed\n\n");
}

}  // namespace
