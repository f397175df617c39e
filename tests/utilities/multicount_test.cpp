// multicount: how often each list entry occurs in a column, and failures.
#include <gtest/gtest.h>

#include <string>

#include "tests/utilities/mode_run.h"

namespace {

using moderun::Words;

// The start line multicount prints once its options are accepted; expectRun puts the preamble
// before it and the closing time lines after it, and the failure cases below show it printed after
// the output-name notice.
const char* const kStart = "running multiCount()\n\n";

// One run of the mode. `list` goes to ids.txt and `table` to in.txt. `output` is compared byte for
// byte with out.txt, so expected texts end without a final line feed, as in "A 1".
struct Case {
  const char* what;
  std::string list;
  std::string table;
  Words words;  // after "-list ids.txt -file in.txt -out out.txt"
  std::string output;
};

// Each case runs in its own fresh directory through moderun::expectRun, so no case sees another's
// files.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // The fixed words come first and the case's own words are appended. For example, {"-column",
    // "2"} gives "-list ids.txt -file in.txt -out out.txt -column 2".
    Words words = {"-list", "ids.txt", "-file", "in.txt", "-out", "out.txt"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    moderun::expectRun("multicount", {{"ids.txt", c.list}, {"in.txt", c.table}}, words, "out.txt", kStart, c.output,
                       c.what);
  }
}

// Each nonempty list line gives one output line, "entry count", in list order. When an entry
// repeats, all matches go to its first occurrence and the later one shows 0.
TEST(MultiCount, ListEntriesAndMatching) {
  runCases({
      {"repeated entry: the first takes every count", "A\nB\nA\n", "A\nB\nA\nC\n", {}, "A 2\nB 1\nA 0"},
      {"empty list", "", "A\n", {}, ""},
      {"list of empty lines", "\n\n\n", "A\n\n", {}, ""},
      {"one entry: no line end", "A\n", "A\n", {}, "A 1"},
      {"empty list lines are passed over", "A\n\nB", "B\nB\n", {}, "A 0\nB 2"},
      {"matching is exact", " A\na\nA\n", "A\n", {}, " A 0\na 0\nA 1"},
      {"list lines keep their blanks", "A B\n", "A B\tx\n", {}, "A B 1"},
      {"without -iddelim a cell counts whole", "A\nA/B\n", "A/B\n", {}, "A 0\nA/B 1"},
      {"chosen column", "B\n", "A\tB\nB\tA\nC\tB\n", {"-column", "2"}, "B 2"},
      {"empty data lines are passed over", "A\n", "A\n\n\nA\n", {}, "A 2"},
      {"CRLF in table and list", "A\r\nB\r\n", "x\tA\r\nx\tB\r\n", {"-column", "2"}, "A 1\nB 1"},
      {"header yes skips the first line", "A\n", "A\nA\n", {"-header", "yes"}, "A 1"},
      {"header yes skips an empty first line", "A\n", "\nA\n", {"-header", "yes"}, "A 1"},
      {"header YES is data", "A\n", "A\nA\n", {"-header", "YES"}, "A 2"},
      {"header no is data", "A\n", "A\nA\n", {"-header", "no"}, "A 2"},
      {"-column as the last word is absent", "A\n", "A\tB\n", {"-column"}, "A 1"},
      {"first option occurrence counts", "B\n", "A\tB\n", {"-column", "2", "-column", "1"}, "B 1"},
  });
}

// Per these cases, with -iddelim each cell is split and every part is counted. An unknown word
// such as "x" and an empty value both split at "/". "slash" splits at a backslash and "bslash" at
// "/".
TEST(MultiCount, NameDelimiterSplitsTheCell) {
  runCases({
      {"repeated part counts twice", "A\n", "A/A\n", {"-iddelim", "x"}, "A 2"},
      {"empty part matches nothing", "A\n", "A/\n", {"-iddelim", "x"}, "A 1"},
      {"one cell adds to several", "A\nB\n", "A/B\nB\n", {"-iddelim", "x"}, "A 1\nB 2"},
      {"empty value splits at /", "A\nB\n", "A/B\n", {"-iddelim", ""}, "A 1\nB 1"},
      {"slash splits at backslashes", "A\nB\nA/B\n", "A\\B\nA/B\n", {"-iddelim", "slash"}, "A 1\nB 1\nA/B 1"},
      {"bslash splits at /", "A\nB\nA\\B\n", "A/B\nA\\B\n", {"-iddelim", "bslash"}, "A 1\nB 1\nA\\B 1"},
      {"tab", "A\nB\n", "A\tB\n", {"-delim", "comma", "-iddelim", "tab"}, "A 1\nB 1"},
      {"space", "A\nB\n", "A B\n", {"-iddelim", "space"}, "A 1\nB 1"},
      {"comma", "A\nB\n", "A,B\n", {"-iddelim", "comma"}, "A 1\nB 1"},
      {"semicolon", "A\nB\n", "A;B\n", {"-iddelim", "semicolon"}, "A 1\nB 1"},
      {"colon", "A\nB\n", "A:B\n", {"-iddelim", "colon"}, "A 1\nB 1"},
      {"dash is no keyword here", "A\nB\nA-B\n", "A-B\nA/B\n", {"-iddelim", "dash"}, "A 1\nB 1\nA-B 1"},
  });
}

// The -delim keywords swap the two slashes the same way. An unknown word such as "TAB" falls back
// to tab.
TEST(MultiCount, ExtendedDelimiterKeywords) {
  runCases({
      {"tab", "B\n", "A\tB\n", {"-delim", "tab", "-column", "2"}, "B 1"},
      {"space", "B\n", "A B\n", {"-delim", "space", "-column", "2"}, "B 1"},
      {"comma", "B\n", "A,B\n", {"-delim", "comma", "-column", "2"}, "B 1"},
      {"slash is a backslash", "B\n", "A\\B\n", {"-delim", "slash", "-column", "2"}, "B 1"},
      {"bslash is a slash", "B\n", "A/B\n", {"-delim", "bslash", "-column", "2"}, "B 1"},
      {"dash", "B\n", "A-B\n", {"-delim", "dash", "-column", "2"}, "B 1"},
      {"quote", "B\n", "A\"B\n", {"-delim", "quote", "-column", "2"}, "B 1"},
      {"squote", "B\n", "A'B\n", {"-delim", "squote", "-column", "2"}, "B 1"},
      {"other word: tab", "B\n", "A\tB\n", {"-delim", "TAB", "-column", "2"}, "B 1"},
  });
}

// Rows shorter than the counted column hold no such cell: they count for nothing.
TEST(MultiCount, ShortRowsCountNothing) {
  // Row "C" has no second field, so C is counted only from "A\tC". Column 2000000000 finds no cell
  // in any row and gives 0 instead of failing.
  runCases({
      {"row without the column", "B\nC\n", "A\tB\nC\nA\tC\n", {"-column", "2"}, "B 1\nC 1"},
      {"far column", "A\n", "A\tA\n", {"-column", "2000000000"}, "A 0"},
  });
}

// Lookups go through an index from text to first position: a long list with repeats must give
// each identifier's count to its first entry only.
TEST(MultiCount, LongListFirstEntryWins) {
  // The list holds rs0..rs19999 once, then every even id a second time, and the table repeats each
  // id as "rsi/rsi" in i % 3 rows.
  std::string list, table, expected;
  const int n = 20000;
  for (int i = 0; i < n; ++i) list += "rs" + std::to_string(i) + "\n";
  for (int i = 0; i < n; i += 2) list += "rs" + std::to_string(i) + "\n";
  // With -iddelim bslash the cell splits at "/" into two equal parts. So i = 5 has 5 % 3 = 2 rows
  // of two parts each and expects "rs5 4".
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < i % 3; ++k) table += "x\trs" + std::to_string(i) + "/rs" + std::to_string(i) + "\n";
  for (int i = 0; i < n; ++i) expected += "rs" + std::to_string(i) + " " + std::to_string(2 * (i % 3)) + "\n";
  // The second listing of each even id gets 0 because its count went to the first entry.
  for (int i = 0; i < n; i += 2) expected += "rs" + std::to_string(i) + " 0\n";
  // The output has no line feed after its last line.
  expected.pop_back();
  runCases({{"long list", list, table, {"-column", "2", "-iddelim", "bslash"}, expected}});
}

// Every case here ends with status 1 and no output file. Without -out the formed-name notice comes
// first, so "column 0" prints it before the column error, while "-out o" cases print only the
// error.
TEST(MultiCount, OptionAndFileFailures) {
  const std::string notice = "output name = input name + '.out'\n";
  const std::string column = "Column must be greater than 1\n";
  const moderun::Files files = {{"ids.txt", "A\n"}, {"in.txt", "A\n"}};
  moderun::expectFailures(
      "multicount", files,
      {
          {"no -list and no -file", {"-column", "1"}, "You need to specify '-list'.\n\n", "in.txt.out", false},
          {"no -list", {"-file", "in.txt"}, "You need to specify '-list'.\n\n", "in.txt.out", false},
          {"no -file", {"-list", "ids.txt"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"column 0", {"-list", "ids.txt", "-file", "in.txt", "-column", "0"}, notice + column, "in.txt.out",
           false},
          {"column -3", {"-list", "ids.txt", "-file", "in.txt", "-out", "o", "-column", "-3"}, column, "o", false},
          {"column x", {"-list", "ids.txt", "-file", "in.txt", "-out", "o", "-column", "x"}, column, "o", false},
          {"list cannot be opened", {"-list", "absent.txt", "-file", "in.txt"},
           notice + kStart + "Cannot open list file 'absent.txt': No such file or directory\n", "in.txt.out", false},
      });
  // Without -out the output is in.txt.out, and the notice precedes the start line.
  moderun::expectRun("multicount", files, {"-list", "ids.txt", "-file", "in.txt", "-column", "1"}, "in.txt.out",
                     notice + kStart, "A 1", "formed output name");
}

}  // namespace
