// combitable: one column per pair of selected columns, its operation and its name, line shapes.
#include <gtest/gtest.h>

#include "tests/utilities/mode_run.h"

namespace {

using moderun::Words;

// The blank line is part of what the mode prints on start.
const char* const kStart = "running combiTable()\n\n";

// Every case reads in.txt and writes in.txt.out.
void runCases(const std::vector<moderun::Case>& cases) {
  moderun::expectCases("combitable", {"-file", "in.txt"}, "in.txt.out", kStart, cases);
}

// Pairs (i, j) with i before j are formed in column order, whatever order the items are given in,
// and labelled "i/j". Without a header, the column numbers are written as one. A zero divisor of
// either sign gives NA, while a NaN divisor gives nan. An unknown or differently cased function
// word still divides, but its label has no sign: "12". Results print with six significant digits,
// so 1e6 becomes 1e+06, while input cells are copied as typed.
TEST(CombiTable, PairsOperationsAndLabels) {
  runCases({
      {"product", "2 3\n", {"-columns", "1-2", "-function", "mult"}, "1 2 1*2\n2 3 6\n"},
      {"default division, zero divisors of either sign",
       "1 0\n4 -0\n1 3\n",
       {"-columns", "1-2"},
       "1 2 1/2\n1 0 NA\n4 -0 NA\n1 3 0.333333\n"},
      {"one pair from two items", "1 2 4\n", {"-columns", "1,3"}, "1 2 3 1/3\n1 2 4 0.25\n"},
      {"item order does not matter", "1 2 4\n", {"-columns", "3,1"}, "1 2 3 1/3\n1 2 4 0.25\n"},
      {"ranges reach beyond the width",
       "8 4 2\n",
       {"-columns", "1-100"},
       "1 2 3 1/2 1/3 2/3\n8 4 2 2 4 2\n"},
      {"one column gives no pair", "1 2\n3 4\n", {"-columns", "2"}, "1 2\n1 2\n3 4\n"},
      {"a reversed range selects nothing", "1 2\n3 4\n", {"-columns", "3-1"}, "1 2\n1 2\n3 4\n"},
      {"unknown function divides, labels run together", "6 3\n", {"-function", "ratio", "-columns", "1-2"},
       "1 2 12\n6 3 2\n"},
      {"div", "6 3\n", {"-columns", "1-2", "-function", "div"}, "1 2 1/2\n6 3 2\n"},
      {"divide", "6 3\n", {"-columns", "1-2", "-function", "divide"}, "1 2 1/2\n6 3 2\n"},
      {"diff", "5 3\n", {"-columns", "1-2", "-function", "diff"}, "1 2 1-2\n5 3 2\n"},
      {"subtract", "5 8\n", {"-columns", "1-2", "-function", "subtract"}, "1 2 1-2\n5 8 -3\n"},
      {"sum", "5 3\n", {"-columns", "1-2", "-function", "sum"}, "1 2 1+2\n5 3 8\n"},
      {"add", "0.5 1e6\n", {"-columns", "1-2", "-function", "add"}, "1 2 1+2\n0.5 1e6 1e+06\n"},
      {"multiply", "1e-3 0.01\n", {"-columns", "1-2", "-function", "multiply"},
       "1 2 1*2\n1e-3 0.01 1e-05\n"},
      {"function words are case-sensitive", "6 3\n", {"-columns", "1-2", "-function", "Sum"},
       "1 2 12\n6 3 2\n"},
      {"empty function value counts as absent", "6 3\n", {"-columns", "1-2", "-function", ""},
       "1 2 1/2\n6 3 2\n"},
      {"NaN divisor is no zero", "4 nan\n", {"-columns", "1-2"}, "1 2 1/2\n4 nan nan\n"},
  });
}

// A cell that is not a number, or the text NA, gives NA unless -missing is none, which gives an
// empty value. -header takes yes or YES; with Yes the first line is data. The header columns come
// from the first line, but each line gets the pairs its own cells allow: "6 4" under 1-3 gets one
// value, 1.5. A lone header line gives an empty output, and CRLF lines are written with plain line
// feeds.
TEST(CombiTable, MissingMarkerHeaderAndLineShapes) {
  runCases({
      {"non-numeric cell gives NA", "a 2\n", {"-columns", "1-2"}, "1 2 1/2\na 2 NA\n"},
      {"missing none gives an empty value", "a 2\n", {"-columns", "1-2", "-missing", "none"},
       "1 2 1/2\na 2 \n"},
      {"any other missing word gives NA", "a 2\n", {"-columns", "1-2", "-missing", "-9"},
       "1 2 1/2\na 2 NA\n"},
      {"the marker text itself is missing", "NA 2\n", {"-columns", "1-2"}, "1 2 1/2\nNA 2 NA\n"},
      {"header yes", "x y\n6 3\n", {"-columns", "1-2", "-header", "yes"}, "x y x/y\n6 3 2\n"},
      {"header YES", "x y z\n6 3 2\n", {"-header", "YES", "-columns", "1-3", "-function", "sum"},
       "x y z x+y x+z y+z\n6 3 2 9 8 5\n"},
      {"header Yes is data", "x y\n6 3\n", {"-columns", "1-2", "-header", "Yes"},
       "1 2 1/2\nx y NA\n6 3 2\n"},
      {"one line with the header on", "x y\n", {"-columns", "1-2", "-header", "yes"}, ""},
      {"empty input", "", {"-columns", "1-2"}, ""},
      {"empty lines are dropped", "6 3\n\n8 2\n\n", {"-columns", "1-2"}, "1 2 1/2\n6 3 2\n8 2 4\n"},
      {"short data line gets fewer values",
       "6 3 2\n6 4\n",
       {"-columns", "1-3"},
       "1 2 3 1/2 1/3 2/3\n6 3 2 2 3 1.5\n6 4 1.5\n"},
      {"long data line gets values beyond the header",
       "6 3\n6 3 2\n",
       {"-columns", "1-3"},
       "1 2 1/2\n6 3 2\n6 3 2 2 3 1.5\n"},
      {"line ending in the delimiter has an empty last cell", "6 \n", {"-columns", "1-2"},
       "1 2 1/2\n6  NA\n"},
      {"last line without a line feed", "6 3\n8 2", {"-columns", "1-2"}, "1 2 1/2\n6 3 2\n8 2 4\n"},
      {"CRLF line ends", "x\ty\r\n6\t3\r\n", {"-delim", "tab", "-columns", "1-2", "-header", "yes"},
       "x\ty\tx/y\n6\t3\t2\n"},
  });
}

// Only the six lowercase keywords and TAB are translated. Any other word, such as Tab or slash, is
// used as the delimiter text itself, also when it has several characters.
TEST(CombiTable, LiteralDelimiterKeywords) {
  runCases({
      {"tab", "6\t3\n", {"-columns", "1-2", "-delim", "tab"}, "1\t2\t1/2\n6\t3\t2\n"},
      {"TAB", "6\t3\n", {"-columns", "1-2", "-delim", "TAB"}, "1\t2\t1/2\n6\t3\t2\n"},
      {"space", "6 3\n", {"-columns", "1-2", "-delim", "space"}, "1 2 1/2\n6 3 2\n"},
      {"comma", "6,3\n", {"-columns", "1-2", "-delim", "comma"}, "1,2,1/2\n6,3,2\n"},
      {"semicolon", "6;3\n", {"-columns", "1-2", "-delim", "semicolon"}, "1;2;1/2\n6;3;2\n"},
      {"colon", "6:3\n", {"-columns", "1-2", "-delim", "colon"}, "1:2:1/2\n6:3:2\n"},
      {"empty means absent: a blank", "6 3\n", {"-columns", "1-2", "-delim", ""}, "1 2 1/2\n6 3 2\n"},
      {"Tab is taken literally", "6Tab3\n", {"-columns", "1-2", "-delim", "Tab"},
       "1Tab2Tab1/2\n6Tab3Tab2\n"},
      {"slash is taken literally", "6slash3\n", {"-columns", "1-2", "-delim", "slash"},
       "1slash2slash1/2\n6slash3slash2\n"},
      {"a word of several characters", "6::3\n", {"-columns", "1-2", "-delim", "::"},
       "1::2::1/2\n6::3::2\n"},
  });
}

// A range end names a column number, not a size: only the pairs a row has are formed.
TEST(CombiTable, HugeRangeEndFormsOnlyTheRowsPairs) {
  // Range ends up to 2147483647, the largest 32-bit int, are accepted. A range that starts past
  // the row's width adds no column.
  runCases({
      {"range end near the integer limit", "8 4 2\n", {"-columns", "1-2000000000"},
       "1 2 3 1/2 1/3 2/3\n8 4 2 2 4 2\n"},
      {"largest integer end", "8 4\n", {"-columns", "2147483647-2147483647,1-2147483647"},
       "1 2 1/2\n8 4 2\n"},
      {"range wholly beyond the row", "8 4\n", {"-columns", "1000000-2000000000"}, "1 2\n8 4\n"},
  });
}

TEST(CombiTable, OptionFailures) {
  // Without -columns, or with it empty, the mode prints nothing after the preamble.
  moderun::expectFailures(
      "combitable", {{"in.txt", "6 3\n"}},
      {
          {"no -file", {"-columns", "1-2"}, "You need to specify '-file'.\n\n", "in.txt.out", false},
          {"empty -file", {"-file", "", "-columns", "1-2"}, "You need to specify '-file'.\n\n", "in.txt.out",
           false},
          {"no -columns", {"-file", "in.txt"}, "", "in.txt.out", false},
          {"empty -columns", {"-file", "in.txt", "-columns", ""}, "", "in.txt.out", false},
      });
}

TEST(CombiTable, OutputNamesOfAnyLength) {
  // The name is 234 characters long and must be used whole.
  const std::string longName = std::string(230, 'n') + ".txt";
  moderun::expectRun("combitable", {{"in.txt", "6 3\n"}}, {"-file", "in.txt", "-columns", "1-2", "-out", longName},
                     longName, kStart, "1 2 1/2\n6 3 2\n", "long name");
}

}  // namespace
