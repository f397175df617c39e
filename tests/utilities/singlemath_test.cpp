// singlemath: a function applied to the selected columns, its domains, and failures.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

using moderun::Words;

const char* const kStart = "running singleMath()\n\n";

void runCases(const std::vector<moderun::Case>& cases) {
  moderun::expectCases("singlemath", {"-file", "in.txt", "-out", "out.txt"}, "out.txt", kStart, cases);
}

// Most cases append kSpace, because the delimiter defaults to a tab, as the "absent: tab" case
// shows.
const Words kSpace = {"-delim", "space"};

// The list is taken by value, so the caller's words come first and -delim space comes last.
Words spaced(Words w) {
  w.insert(w.end(), kSpace.begin(), kSpace.end());
  return w;
}

// Zero and negatives fall outside the ln, log and sqrt domains and are written as NA. With no
// known function, a number is reprinted in six significant digits, so 1234567 becomes 1.23457e+06,
// and a word becomes NA. sqrt keeps -0, but inv refuses both zeros. square of 1e200 writes inf.
// NaN fails ln, log and sqrt, yet inv writes nan, since only zero is refused there.
TEST(SingleMath, FunctionsAndTheirDomains) {
  runCases({
      {"ln", "a 1 x\na 0 x\na -1 x\n", spaced({"-columns", "2", "-function", "ln"}),
       "a 0 x\na NA x\na NA x\n"},
      {"no function rewrites the number", "1.50\n1e3\n0001\n1234567\nabc\n0.00001\n",
       spaced({"-columns", "1"}), "1.5\n1000\n1\n1.23457e+06\nNA\n1e-05\n"},
      {"unknown function word rewrites the number", "2.50\n", spaced({"-columns", "1", "-function", "cube"}),
       "2.5\n"},
      {"empty function word rewrites the number", "2.50\n", spaced({"-columns", "1", "-function", ""}),
       "2.5\n"},
      {"function words are case-sensitive", "4\n", spaced({"-columns", "1", "-function", "SQRT"}), "4\n"},
      {"exp", "0\n1\n-1\n", spaced({"-columns", "1", "-function", "exp"}), "1\n2.71828\n0.367879\n"},
      {"ln of e", "2.718281828459045\n", spaced({"-columns", "1", "-function", "ln"}), "1\n"},
      {"log", "100\n0\n-5\n0.001\n", spaced({"-columns", "1", "-function", "log"}), "2\nNA\nNA\n-3\n"},
      {"sqrt", "0\n-4\n2.25\n-0\n", spaced({"-columns", "1", "-function", "sqrt"}), "0\nNA\n1.5\n-0\n"},
      {"square", "-3\n1e200\n", spaced({"-columns", "1", "-function", "square"}), "9\ninf\n"},
      {"inv", "4\n0\n-0\n-8\n", spaced({"-columns", "1", "-function", "inv"}), "0.25\nNA\nNA\n-0.125\n"},
      {"rev, zero becomes -0", "3\n0\n-2.5\n", spaced({"-columns", "1", "-function", "rev"}), "-3\n-0\n2.5\n"},
      {"NaN fails the ln domain", "nan\n", spaced({"-columns", "1", "-function", "ln"}), "NA\n"},
      {"NaN fails the log domain", "nan\n", spaced({"-columns", "1", "-function", "log"}), "NA\n"},
      {"NaN fails the sqrt domain", "nan\n", spaced({"-columns", "1", "-function", "sqrt"}), "NA\n"},
      {"NaN is no zero for inv", "nan\n", spaced({"-columns", "1", "-function", "inv"}), "nan\n"},
      {"ln of inf", "inf\n", spaced({"-columns", "1", "-function", "ln"}), "inf\n"},
  });
}

// A cell equal to the marker is copied unchanged even if it is numeric: with -missing -9 and rev,
// -9 stays while -8 becomes 8. An empty marker turns the empty first field of " 4" into empty
// output. A trailing delimiter makes an empty second field, which is written as the marker.
TEST(SingleMath, MissingMarker) {
  runCases({
      {"default marker NA stays NA", "NA 2\n", spaced({"-columns", "1-2", "-function", "rev"}), "NA -2\n"},
      {"none is a marker word like any other", "abc\n", spaced({"-columns", "1", "-missing", "none"}),
       "none\n"},
      {"a numeric marker is kept, not transformed", "-9\n-8\n",
       spaced({"-columns", "1", "-missing", "-9", "-function", "rev"}), "-9\n8\n"},
      {"empty marker: empty cells and words become empty", "x 1\n 4\n",
       spaced({"-columns", "1-2", "-missing", "", "-function", "inv"}), " 1\n 0.25\n"},
      {"line ending in the delimiter gives the marker", "1 \n", spaced({"-columns", "2", "-function", "rev"}),
       "1 NA\n"},
  });
}

// Items are separated by commas or semicolons, and -2 means columns 1 to 2. Items with three
// parts, words and reversed ranges select nothing. Widths come from the first line: 3-9 on five
// columns changes 3 to 5, and with first-line width 2, the third field of a later line is copied
// untouched. Empty lines are dropped unless the empty line is a header. A last line with no line
// feed gets one.
TEST(SingleMath, ColumnSelectionAndHeader) {
  runCases({
      {"only selected cells change", "1 2 3\n", spaced({"-columns", "1,3", "-function", "rev"}), "-1 2 -3\n"},
      {"semicolons separate items", "1 2 3\n", spaced({"-columns", "1;3", "-function", "rev"}), "-1 2 -3\n"},
      {"open start -2", "1 2 3\n", spaced({"-columns", "-2", "-function", "rev"}), "-1 -2 3\n"},
      {"three-part items are ignored", "1 2 3 4\n", spaced({"-columns", "1-2-3,4", "-function", "rev"}),
       "1 2 3 -4\n"},
      {"a word selects nothing", "1 2\n", spaced({"-columns", "x", "-function", "rev"}), "1 2\n"},
      {"reversed range selects nothing, empty lines dropped", "1 2\n\n3 4\n",
       spaced({"-columns", "5-3", "-function", "rev"}), "1 2\n3 4\n"},
      {"range end is clamped to the first line's width", "1 2 3 4 5\n",
       spaced({"-columns", "3-9", "-function", "rev"}), "1 2 -3 -4 -5\n"},
      {"fields beyond the first line's width are copied", "1 2\n3 4 5\n",
       spaced({"-columns", "1-9", "-function", "rev"}), "-1 -2\n-3 -4 5\n"},
      {"header yes copies the first line", "h 4\n1 4\n", spaced({"-columns", "2", "-function", "inv", "-header", "yes"}),
       "h 4\n1 0.25\n"},
      {"header yes on a one-line input", "x y\n", spaced({"-columns", "1-2", "-header", "yes"}), "x y\n"},
      {"header yes keeps an empty first line", "\n4\n", spaced({"-columns", "1", "-function", "rev", "-header", "yes"}),
       "\n-4\n"},
      {"header YES is data", "4\n5\n", spaced({"-columns", "1", "-function", "rev", "-header", "YES"}), "-4\n-5\n"},
      {"empty input", "", spaced({"-columns", "1", "-header", "yes"}), ""},
      {"last line without a line feed", "1 4\n2 8", spaced({"-columns", "2", "-function", "inv"}),
       "1 0.25\n2 0.125\n"},
  });
}

// A range that starts beyond the first line's width names no column of the table: it must not
// fall back on the last column.
TEST(SingleMath, RangeStartBeyondWidthSelectsNothing) {
  // With three columns, 9,1 changes only column 1. A later, longer line does not make 3-4 valid,
  // because the width comes from the first line.
  runCases({
      {"7-9 on five columns", "1 2 3 4 5\n6 7 8 9 10\n", spaced({"-columns", "7-9", "-function", "rev"}),
       "1 2 3 4 5\n6 7 8 9 10\n"},
      {"single item beyond the width", "1 2 3\n", spaced({"-columns", "4", "-function", "rev"}), "1 2 3\n"},
      {"beyond-width item beside a valid one", "1 2 3\n", spaced({"-columns", "9,1", "-function", "rev"}),
       "-1 2 3\n"},
      {"later long lines are not reached", "1 2\n1 2 3 4\n", spaced({"-columns", "3-4", "-function", "rev"}),
       "1 2\n1 2 3 4\n"},
  });
}

// TAB, Tab and the empty word all fall to a tab. With slash, 1\4/2 splits on the backslash, so
// column 2 holds 4/2, which is no number and is written as NA. With bslash, the split is on the
// slash, so only the leading 1 becomes -1.
TEST(SingleMath, ExtendedDelimiterKeywords) {
  runCases({
      {"absent: tab", "1\t4\n", {"-columns", "2", "-function", "inv"}, "1\t0.25\n"},
      {"CRLF line ends", "1\t4\r\n2\t8\r\n", {"-columns", "2", "-function", "inv"}, "1\t0.25\n2\t0.125\n"},
      {"tab", "1\t4\n", {"-delim", "tab", "-columns", "2", "-function", "inv"}, "1\t0.25\n"},
      {"TAB falls to a tab", "1\t4\n", {"-delim", "TAB", "-columns", "2", "-function", "inv"}, "1\t0.25\n"},
      {"Tab falls to a tab", "1\t4\n", {"-delim", "Tab", "-columns", "2", "-function", "inv"}, "1\t0.25\n"},
      {"empty falls to a tab", "1\t4\n", {"-delim", "", "-columns", "2", "-function", "inv"}, "1\t0.25\n"},
      {"comma", "1,4\n", {"-delim", "comma", "-columns", "2", "-function", "inv"}, "1,0.25\n"},
      {"semicolon", "1;4\n", {"-delim", "semicolon", "-columns", "2", "-function", "inv"}, "1;0.25\n"},
      {"colon", "1:4\n", {"-delim", "colon", "-columns", "2", "-function", "inv"}, "1:0.25\n"},
      {"slash is a backslash", "1\\4/2\n", {"-delim", "slash", "-columns", "2", "-function", "rev"}, "1\\NA\n"},
      {"bslash is a slash", "1/4\\2\n", {"-delim", "bslash", "-columns", "1", "-function", "rev"}, "-1/4\\2\n"},
      {"dash", "1-4\n", {"-delim", "dash", "-columns", "2", "-function", "inv"}, "1-0.25\n"},
      {"quote", "1\"4\n", {"-delim", "quote", "-columns", "2", "-function", "inv"}, "1\"0.25\n"},
      {"squote", "1'4\n", {"-delim", "squote", "-columns", "2", "-function", "inv"}, "1'0.25\n"},
  });
}

TEST(SingleMath, OptionFailuresAndNaming) {
  const std::string notice = "output name = input name + '.out'\n";
  // An empty -file passes the option checks and prints the start line before the open fails, so
  // the file is opened only after the start line.
  moderun::expectFailures(
      "singlemath", {{"in.txt", "4\n"}},
      {
          {"no -file", {"-columns", "1"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"no -columns", {"-file", "in.txt"}, notice + "Columns incorrectly specified\n", "in.txt.out", false},
          {"no -columns, -out given", {"-file", "in.txt", "-out", "o.txt"}, "Columns incorrectly specified\n",
           "o.txt", false},
          {"empty -file value", {"-file", "", "-out", "o.txt", "-columns", "1"},
           std::string(kStart) + "Cannot open input file '': No such file or directory\n", "o.txt", false},
      });
  // The formed name is in.txt.out, and rev of 4 writes -4 there.
  moderun::expectRun("singlemath", {{"in.txt", "4\n"}}, {"-file", "in.txt", "-columns", "1", "-function", "rev"},
                     "in.txt.out", notice + kStart, "-4\n", "formed output name");
}

}  // namespace
