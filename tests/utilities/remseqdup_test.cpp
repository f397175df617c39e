// remseqdup: each run of equal cells in a column once, with its length, and failures.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

// Successful runs print this line before anything is written, and expectRun puts it after the
// naming notice.
const char* const kStart = "running remSeqDup()\n\n";

// Every case runs with -file in.txt and -out out.txt. It gives a name, the input text, extra words
// and the content expected in out.txt.
void runCases(const std::vector<moderun::Case>& cases) {
  moderun::expectCases("remseqdup", {"-file", "in.txt", "-out", "out.txt"}, "out.txt", kStart, cases);
}

// Each run is written as its cell, a space and its length. A later a after b starts a new run, so
// the output is not a count of distinct values. Empty lines are skipped, so a, empty, a is one run
// of length 2. A trailing -column with no value is ignored, and column 1 is read.
TEST(RemSeqDup, RunsInInputOrder) {
  runCases({
      {"runs", "a\na\nb\na\n", {}, "a 2\nb 1\na 1\n"},
      {"case-sensitive", "x\nX\n", {}, "x 1\nX 1\n"},
      {"leading blank differs", " x\nx\n", {}, " x 1\nx 1\n"},
      {"empty lines do not break a run", "a\n\na\n", {}, "a 2\n"},
      {"empty run at the end is written", "1\ta\n2\t\n3\t\n", {"-column", "2"}, "a 1\n 2\n"},
      {"other columns do not matter", "1\ta\n2\ta\n", {"-column", "2"}, "a 2\n"},
      {"header yes skips the first line", "a\na\nb\n", {"-header", "yes"}, "a 1\nb 1\n"},
      {"header yes skips an empty first line", "\na\n", {"-header", "yes"}, "a 1\n"},
      {"header YES is data", "a\na\n", {"-header", "YES"}, "a 2\n"},
      {"CRLF line ends", "a\r\na\r\nb\r\n", {}, "a 2\nb 1\n"},
      {"last line without a line feed", "a\nb", {}, "a 1\nb 1\n"},
      {"-column as the last word is absent", "a\tb\n", {"-column"}, "a 1\n"},
  });
}

// Per the expected cells, slash splits on a backslash and bslash on a slash, so the other kind of
// slash stays inside the cell. An unknown word such as space! falls to a tab.
TEST(RemSeqDup, ExtendedDelimiterKeywords) {
  runCases({
      {"tab", "1\ta\n", {"-delim", "tab", "-column", "2"}, "a 1\n"},
      {"space", "1 a\n", {"-delim", "space", "-column", "2"}, "a 1\n"},
      {"comma", "1,a\n", {"-delim", "comma", "-column", "2"}, "a 1\n"},
      {"semicolon", "1;a\n", {"-delim", "semicolon", "-column", "2"}, "a 1\n"},
      {"colon", "1:a\n", {"-delim", "colon", "-column", "2"}, "a 1\n"},
      {"slash is a backslash", "1\\a/b\n", {"-delim", "slash", "-column", "2"}, "a/b 1\n"},
      {"bslash is a slash", "1/a\\b\n", {"-delim", "bslash", "-column", "2"}, "a\\b 1\n"},
      {"dash", "1-a\n", {"-delim", "dash", "-column", "2"}, "a 1\n"},
      {"quote", "1\"a\n", {"-delim", "quote", "-column", "2"}, "a 1\n"},
      {"squote", "1'a\n", {"-delim", "squote", "-column", "2"}, "a 1\n"},
      {"other word: tab", "1\ta\n", {"-delim", "space!", "-column", "2"}, "a 1\n"},
  });
}

// A table without data lines has no run to report.
TEST(RemSeqDup, NoDataLinesWriteNothing) {
  runCases({
      {"empty table", "", {}, ""},
      {"empty lines only", "\n\n", {}, ""},
      {"header only", "name\n", {"-header", "yes"}, ""},
  });
}

// Mend: every run is written, a run of empty cells too, so that the lengths add up to the
// data lines.
TEST(RemSeqDup, RunsOfEmptyCellsAreRuns) {
  // Column 2 of the first case reads A, empty, A, empty, empty, which gives A 1, then " 1", then A
  // 1, then " 2". The lengths 1+1+1+2 equal the five data lines.
  runCases({
      {"empty runs between values", "1\tA\n2\t\n3\tA\n4\t\n5\t\n", {"-column", "2"}, "A 1\n 1\nA 1\n 2\n"},
      {"leading empty cells", "1\t\n2\t\n3\ta\n", {"-column", "2"}, " 2\na 1\n"},
      {"empty run ended by a value", "1\ta\n2\t\n3\t\n4\tb\n", {"-column", "2"}, "a 1\n 2\nb 1\n"},
      {"selected cells all empty", "1\t\n2\t\n", {"-column", "2"}, " 2\n"},
      {"one empty cell", "1\t\n", {"-column", "2"}, " 1\n"},
  });
}

// Rows shorter than the listed column read as an empty cell.
TEST(RemSeqDup, ShortRowsReadAsEmptyCells) {
  // A column index near the int limit still reads as an empty cell.
  runCases({
      {"short row inside a run of empties", "1\ta\n2\n3\t\n", {"-column", "2"}, "a 1\n 2\n"},
      {"short row between values", "1\ta\n2\n3\ta\n", {"-column", "2"}, "a 1\n 1\na 1\n"},
      {"far column", "a\n", {"-column", "2000000000"}, " 1\n"},
  });
}

TEST(RemSeqDup, OptionAndFileFailures) {
  const std::string notice = "output name = input name + '.out'\n";
  const std::string column = "Column must be greater than 1\n";
  // Column 0, -1 and a word all give the same message. The naming notice appears only when -out is
  // absent, so only the column 0 case expects it.
  moderun::expectFailures(
      "remseqdup", {{"in.txt", "a\n"}},
      {
          {"no -file", {"-column", "1"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"column 0", {"-file", "in.txt", "-column", "0"}, notice + column, "in.txt.out", false},
          {"column -1", {"-file", "in.txt", "-out", "o", "-column", "-1"}, column, "o", false},
          {"column x", {"-file", "in.txt", "-out", "o", "-column", "x"}, column, "o", false},
      });
  // Without -out, the output lands in in.txt.out, and the notice comes before the start line.
  moderun::expectRun("remseqdup", {{"in.txt", "a\n"}}, {"-file", "in.txt", "-column", "1"}, "in.txt.out",
                     notice + kStart, "a 1\n", "formed output name");
}

}  // namespace
