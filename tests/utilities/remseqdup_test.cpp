#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

using Words = std::vector<std::string>;

const char* const kStart = "running remSeqDup()\n\n";

struct Case {
  const char* what;
  std::string table;
  Words words;  // after "-file in.txt -out out.txt"
  std::string output;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Words words = {"-file", "in.txt", "-out", "out.txt"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const moderun::Outcome o = moderun::run("remseqdup", {{"in.txt", c.table}}, words, "out.txt");
    EXPECT_EQ(o.status, 0) << c.what;
    EXPECT_EQ(o.console, moderun::console("remseqdup", words, kStart, true)) << c.what;
    EXPECT_EQ(o.output, c.output) << c.what;
    EXPECT_EQ(o.err, "") << c.what;
  }
}

TEST(RemSeqDup, RunsInInputOrder) {
  runCases({
      {"runs", "a\na\nb\na\n", {}, "a 2\nb 1\na 1\n"},
      {"case-sensitive", "x\nX\n", {}, "x 1\nX 1\n"},
      {"leading blank differs", " x\nx\n", {}, " x 1\nx 1\n"},
      {"empty lines do not break a run", "a\n\na\n", {}, "a 2\n"},
      {"leading empty cells are not written", "1\t\n2\t\n3\ta\n", {"-column", "2"}, "a 1\n"},
      {"empty run ended by a value is not written", "1\ta\n2\t\n3\t\n4\tb\n", {"-column", "2"}, "a 1\nb 1\n"},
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
      {"selected cells all empty", "1\t\n2\t\n", {"-column", "2"}, ""},
  });
}

// Rows shorter than the listed column read as an empty cell.
TEST(RemSeqDup, ShortRowsReadAsEmptyCells) {
  runCases({
      {"short row inside a run of empties", "1\ta\n2\n3\t\n", {"-column", "2"}, "a 1\n 2\n"},
      {"short row between values", "1\ta\n2\n3\ta\n", {"-column", "2"}, "a 1\na 1\n"},
      {"far column", "a\n", {"-column", "2000000000"}, ""},
  });
}

TEST(RemSeqDup, OptionAndFileFailures) {
  const std::string notice = "output name = input name + '.out'\n";
  const std::string column = "Column must be greater than 1\n";
  struct Failure {
    const char* what;
    Words words;
    std::string printed;
    std::string outName;
    bool outputCreated;
  } cases[] = {
      {"no -file", {"-column", "1"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
      {"column 0", {"-file", "in.txt", "-column", "0"}, notice + column, "in.txt.out", false},
      {"column -1", {"-file", "in.txt", "-out", "o", "-column", "-1"}, column, "o", false},
      {"column x", {"-file", "in.txt", "-out", "o", "-column", "x"}, column, "o", false},
      {"input cannot be opened", {"-file", "absent.txt"}, notice + kStart, "absent.txt.out", true},
  };
  for (const Failure& c : cases) {
    const moderun::Outcome o = moderun::run("remseqdup", {{"in.txt", "a\n"}}, c.words, c.outName);
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.console, moderun::console("remseqdup", c.words, c.printed, false)) << c.what;
    EXPECT_EQ(o.outputExists, c.outputCreated) << c.what;
    EXPECT_EQ(o.output, "") << c.what;
  }

  const Words words = {"-file", "in.txt", "-column", "1"};
  const moderun::Outcome o = moderun::run("remseqdup", {{"in.txt", "a\n"}}, words, "in.txt.out");
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.console, moderun::console("remseqdup", words, notice + kStart, true));
  EXPECT_EQ(o.output, "a 1\n");
}

TEST(RemSeqDup, RefusesToOverwriteItsInput) {
  const Words words = {"-file", "in.txt", "-out", "./in.txt"};
  const moderun::Outcome o = moderun::run("remseqdup", {{"in.txt", "a\n"}}, words, "in.txt");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.output, "a\n");
  EXPECT_EQ(o.console,
            moderun::console("remseqdup", words,
                             std::string(kStart) +
                                 "Output file './in.txt' is the input file 'in.txt'; choose another output name\n",
                             false));
}

}  // namespace
