// transpose: rows become columns, in chunks of columns, with the rows of unusual width named.
#include "tests/utilities/mode_run.h"

namespace {

const std::string kStart = "running transpose()\n\n";
const std::string kTab = "a\tb\tc\td\ne\tf\tg\th\ni\tj\tk\tl\n";
// kTabOut is kTab's three rows of four, read as four rows of three.
const std::string kTabOut = "a\te\ti\nb\tf\tj\nc\tg\tk\nd\th\tl\n";
const std::string kFive = "a1 a2 a3 a4 a5\nb1 b2 b3 b4 b5\n";

// One line is written per row, numbered from 1, whose width differs from the width used for the
// output.
std::string unusual(std::initializer_list<int> rows) {
  std::string text;
  for (int r : rows) text += "Column number unusual for row " + std::to_string(r) + "\n";
  return text;
}

TEST(Transpose, Cases) {
  // Without -columns, the widest line sets the width and short rows are padded with empty cells,
  // so "a b c / d / e f" gives "a d e", "b  f", "c  ". With -columns -1, the first line's width is
  // used and row 2's third field is dropped. -columns 6 on five-wide rows adds a row of empty
  // cells. An empty line is a row of width 0 and is named as unusual. Empty input writes an empty
  // file.
  std::vector<moderun::ModeCase> cases = {
      {"regular table", {{"t", kTab}}, {"-file", "t", "-out", "o", "-delim", "tab"}, 0, kStart, {{"o", kTabOut}}},
      {"ragged table: widest line, padded", {{"t", "a b c\nd\ne f\n"}}, {"-file", "t", "-out", "o"}, 0,
       kStart + unusual({2, 3}), {{"o", "a d e\nb  f\nc  \n"}}},
      {"first line's width with -1", {{"t", "a b\nc d e\nf g\n"}}, {"-file", "t", "-out", "o", "-columns", "-1"}, 0,
       kStart + unusual({2}), {{"o", "a c f\nb d g\n"}}},
      {"fewer columns than the table", {{"t", kFive}}, {"-file", "t", "-out", "o", "-columns", "2"}, 0,
       kStart + unusual({1, 2}), {{"o", "a1 b1\na2 b2\n"}}},
      {"more columns than the table", {{"t", kFive}}, {"-file", "t", "-out", "o", "-columns", "6"}, 0,
       kStart + unusual({1, 2}), {{"o", "a1 b1\na2 b2\na3 b3\na4 b4\na5 b5\n \n"}}},
      {"empty line inside", {{"t", "a b\n\nc d\n"}}, {"-file", "t", "-out", "o"}, 0, kStart + unusual({2}),
       {{"o", "a  c\nb  d\n"}}},
      {"empty last line", {{"t", "a b\n\n"}}, {"-file", "t", "-out", "o"}, 0, kStart + unusual({2}), {{"o", "a \nb \n"}}},
      {"carriage returns removed", {{"t", "a,b\r\nc,d\r\n"}}, {"-file", "t", "-out", "o", "-delim", "comma"}, 0, kStart,
       {{"o", "a,c\nb,d\n"}}},
      {"empty input", {{"t", ""}}, {"-file", "t", "-out", "o"}, 0, kStart, {{"o", ""}}},
      {"empty input with -columns", {{"t", ""}}, {"-file", "t", "-out", "o", "-columns", "3"}, 0, kStart, {{"o", ""}}},
      {"default output name", {{"t", kFive}}, {"-file", "t"}, 0, "output name = input name + '.out'\n" + kStart,
       {{"t.out", "a1 b1\na2 b2\na3 b3\na4 b4\na5 b5\n"}}},
      {"-file absent", {}, {"-out", "o"}, 1, "You need to specify '-file'.\n\n", {{"o", std::nullopt}}},
  };
  // Chunk sizes of 1, 2, 3 and 5, and also 0, a negative number and a word, all give the unchunked
  // output, so -col-chunk never changes the result.
  for (const char* chunk : {"1", "2", "3", "5", "0", "-4", "x"})
    cases.push_back({std::string("chunk ") + chunk, {{"t", kTab}},
                     {"-file", "t", "-out", "o", "-delim", "tab", "-col-chunk", chunk}, 0, kStart, {{"o", kTabOut}}});
  // Chunks of 2 over a ragged table still give the same padding and unusual-row lines as a single
  // pass.
  cases.push_back({"chunks over a ragged table", {{"t", "a b c\nd\ne f\n"}}, {"-file", "t", "-out", "o", "-col-chunk", "2"},
                   0, kStart + unusual({2, 3}), {{"o", "a d e\nb  f\nc  \n"}}});
  for (const moderun::ModeCase& c : cases) moderun::expectCase("transpose", c);
}

}  // namespace
