// extract: the selected columns of the selected rows, option notes and failures.
#include "tests/utilities/mode_run.h"

namespace {

// The line the mode prints before any note or warning; every successful case's console begins with
// it.
const std::string kStart = "running extract()\n\n";
// The two notes for a highest selected row below the input's row count or a highest selected
// column below its width; the cases below show when each appears.
const std::string kRowNote = "Note: The max row you selected is less than the number of rows in the input file\n";
const std::string kColumnNote =
    "Note: The max column you selected is less than the number of columns in the input file\n";
// Three rows of five blank-separated fields.
const std::string kTable = "a1 a2 a3 a4 a5\nb1 b2 b3 b4 b5\nc1 c2 c3 c4 c5\n";

// Builds n rows "r1 x" through "rn x", each ending in a line feed.
std::string lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "r" + std::to_string(i) + " x\n";
  return text;
}

TEST(Extract, Cases) {
  // Each case gives its input files, the words after the mode, the exit status, the console text,
  // and each output file's expected content. Columns come out in input order and at most once,
  // whatever order the ranges list; a start past the width selects nothing and an end past it is
  // limited; empty lines are skipped, not numbered, and counted in a warning; "TAB" is not a Basic
  // keyword, so a blank splits and the tab stays inside the field; only the first "-columns" and
  // "-rows" count.
  const moderun::ModeCase cases[] = {
      {"rows 1-2, columns 2-3", {{"t", kTable}}, {"-file", "t", "-out", "o", "-columns", "2-3", "-rows", "1-2"}, 0,
       kStart + kRowNote + kColumnNote, {{"o", "a2 a3\nb2 b3\n"}}},
      {"columns come in input order", {{"t", kTable}}, {"-file", "t", "-out", "o", "-columns", "3,1", "-rows", "1-3"},
       0, kStart + kColumnNote, {{"o", "a1 a3\nb1 b3\nc1 c3\n"}}},
      {"overlapping ranges write a column once", {{"t", kTable}},
       {"-file", "t", "-out", "o", "-columns", "2-4,3-5", "-rows", "1-3;2"}, 0, kStart,
       {{"o", "a2 a3 a4 a5\nb2 b3 b4 b5\nc2 c3 c4 c5\n"}}},
      {"a start beyond the width selects nothing", {{"t", kTable}},
       {"-file", "t", "-out", "o", "-columns", "8", "-rows", "1-3"}, 0, kStart, {{"o", ""}}},
      {"an end beyond the width is limited", {{"t", kTable}},
       {"-file", "t", "-out", "o", "-columns", "4-9", "-rows", "1-3"}, 0, kStart,
       {{"o", "a4 a5\nb4 b5\nc4 c5\n"}}},
      {"empty lines are skipped, not numbered, and counted", {{"t", "a b\n\n\nc d\ne f\n\n"}},
       {"-file", "t", "-out", "o", "-columns", "1-2", "-rows", "2-3"}, 0,
       kStart + "Warning: 3 of empty rows detected\n", {{"o", "c d\ne f\n"}}},
      {"an empty first line has width 1", {{"t", "\na b\nc d\n"}},
       {"-file", "t", "-out", "o", "-columns", "1-2", "-rows", "1-2"}, 0,
       kStart + "Warning: 1 of empty rows detected\n" + kColumnNote, {{"o", "a\nc\n"}}},
      {"rows 1-3 of 10", {{"t", lines(10)}}, {"-file", "t", "-out", "o", "-columns", "1-2", "-rows", "1-3"}, 0,
       kStart + kRowNote, {{"o", "r1 x\nr2 x\nr3 x\n"}}},
      {"rows 5-3 select nothing", {{"t", kTable}}, {"-file", "t", "-out", "o", "-columns", "1-5", "-rows", "5-3"}, 0,
       kStart, {{"o", ""}}},
      {"one column", {{"t", kTable}}, {"-file", "t", "-out", "o", "-columns", "2", "-rows", "1-3"}, 0,
       kStart + kColumnNote, {{"o", "a2\nb2\nc2\n"}}},
      {"empty input", {{"t", ""}}, {"-file", "t", "-out", "o", "-columns", "1", "-rows", "1"}, 0, kStart, {{"o", ""}}},
      {"empty input, first line width 1", {{"t", ""}}, {"-file", "t", "-out", "o", "-columns", "2", "-rows", "1"}, 0,
       kStart, {{"o", ""}}},
      {"tab delimiter and carriage returns", {{"t", "a\tb\tc\r\nd\te\tf\r\n"}},
       {"-file", "t", "-out", "o", "-delim", "tab", "-columns", "2-3", "-rows", "1-2"}, 0, kStart,
       {{"o", "b\tc\ne\tf\n"}}},
      {"TAB is a blank here", {{"t", "a b\tc\n"}}, {"-file", "t", "-out", "o", "-delim", "TAB", "-columns", "2", "-rows", "1"},
       0, kStart, {{"o", "b\tc\n"}}},
      {"a value that is no number selects nothing", {{"t", kTable}},
       {"-file", "t", "-out", "o", "-columns", "x", "-rows", "1-3"}, 0, kStart + kColumnNote, {{"o", ""}}},
      {"rows from 0 with -2", {{"t", kTable}}, {"-file", "t", "-out", "o", "-columns", "-2", "-rows", "-2"}, 0,
       kStart + kRowNote + kColumnNote, {{"o", "a1 a2\nb1 b2\n"}}},
      {"default output name", {{"t", kTable}}, {"-file", "t", "-columns", "1-5", "-rows", "1-3"}, 0,
       "output name = input name + '.out'\n" + kStart, {{"t.out", kTable}}},
      {"first option occurrence counts", {{"t", kTable}},
       {"-file", "t", "-out", "o", "-columns", "1", "-columns", "2", "-rows", "1", "-rows", "3"}, 0,
       kStart + kRowNote + kColumnNote, {{"o", "a1\n"}}},
      {"-file absent", {}, {"-columns", "1", "-rows", "1"}, 1, "You need to specify '-file'.\n\n", {}},
      {"-columns absent, -rows absent", {{"t", kTable}}, {"-file", "t", "-out", "o"}, 1, "Columns incorrectly specified",
       {{"o", std::nullopt}}},
      {"-rows absent", {{"t", kTable}}, {"-file", "t", "-out", "o", "-columns", "1"}, 1, "Rows incorrectly specified",
       {{"o", std::nullopt}}},
      // Mends: every row that wrote a field ends in one line feed.
      {"short rows keep their own lines", {{"t", "a b c\nd\ne f g\n"}},
       {"-file", "t", "-out", "o", "-columns", "1-3", "-rows", "1-3"}, 0, kStart, {{"o", "a b c\nd\ne f g\n"}}},
      {"high-to-low range sets the highest column", {{"t", kTable}},
       {"-file", "t", "-out", "o", "-columns", "2-3,5-4", "-rows", "1-3"}, 0, kStart,
       {{"o", "a2 a3\nb2 b3\nc2 c3\n"}}},
      // Mend: a range starting beyond the first line's width selects nothing, also in a wider
      // later row, and nothing beyond the column lookup is read.
      {"start beyond the first line, wider later row", {{"t", "a b\nc d e f g\n"}},
       {"-file", "t", "-out", "o", "-columns", "1,5", "-rows", "1-2"}, 0, kStart + kColumnNote, {{"o", "a\nc\n"}}},
      {"range beyond the first line, wider later rows", {{"t", "a\nb c d\ne f g h i j\n"}},
       {"-file", "t", "-out", "o", "-columns", "3-4,1,2000000000", "-rows", "1-3"}, 0, kStart + kColumnNote,
       {{"o", "a\nb\ne\n"}}},
      {"end cut at the first line's width", {{"t", "a b\nc d e f g\n"}},
       {"-file", "t", "-out", "o", "-columns", "2-9", "-rows", "1-2"}, 0, kStart + kColumnNote, {{"o", "b\nd\n"}}},
  };
  // expectCase runs the mode named "extract" on each case and compares its exit status, console
  // output and files with the case.
  for (const moderun::ModeCase& c : cases) moderun::expectCase("extract", c);
}

// Writing to /dev/full fails, so the mode must print the write error with the output name after
// its start line and end with status 1.
TEST(Extract, WriteErrorIsReported) {
  moderun::expectCase("extract", {"full disk", {{"t", kTable}}, {"-file", "t", "-out", "/dev/full", "-columns", "1-5", "-rows", "1-3"},
                          1, kStart + "Error writing file '/dev/full'\n", {}});
}

}  // namespace
