// transpose on tables much wider than its chunk, against a plain reference: every chunk size
// gives the same bytes, with or without carriage returns, with lines longer than any buffer.
#include <random>

#include "tests/utilities/mode_run.h"

namespace {

using Table = std::vector<std::vector<std::string>>;

std::string joined(const Table& table, const std::string& lineEnd) {
  std::string text;
  for (const auto& row : table) {
    for (size_t c = 0; c < row.size(); ++c) text += (c ? " " : "") + row[c];
    text += lineEnd;
  }
  return text;
}

// Output line c holds column c of every line, empty where a line is shorter.
std::string reference(const Table& table, size_t columns) {
  std::string text;
  for (size_t c = 0; c < columns; ++c) {
    for (size_t r = 0; r < table.size(); ++r) text += (r ? " " : "") + (c < table[r].size() ? table[r][c] : "");
    text += "\n";
  }
  return text;
}

std::string unusual(const Table& table, size_t columns) {
  std::string text;
  for (size_t r = 0; r < table.size(); ++r)
    if (table[r].size() != columns) text += "Column number unusual for row " + std::to_string(r + 1) + "\n";
  return text;
}

Table randomTable(std::mt19937& random, size_t rows, size_t widest) {
  Table table(rows);
  for (auto& row : table) {
    row.resize(widest - random() % (widest / 3 + 1));
    for (std::string& cell : row) cell = std::string(random() % 4, static_cast<char>('a' + random() % 26));
  }
  return table;
}

void expectEveryChunk(const Table& table, const std::vector<const char*>& chunks) {
  size_t widest = 0;
  for (const auto& row : table) widest = std::max(widest, row.size());
  const std::string expected = reference(table, widest);
  const std::string start = "running transpose()\n\n" + unusual(table, widest);
  for (const std::string lineEnd : {"\n", "\r\n"}) {
    for (const char* chunk : chunks) {
      moderun::expectCase("transpose", {std::string("chunk ") + chunk + (lineEnd.size() > 1 ? " with CR" : ""),
                                        {{"t", joined(table, lineEnd)}},
                                        {"-file", "t", "-out", "o", "-col-chunk", chunk},
                                        0,
                                        start,
                                        {{"o", reference(table, widest)}}});
    }
  }
}

// Wide tables of a few lines, and tables of many lines (whose output is built in blocks).
TEST(TransposeWide, EveryChunkGivesTheReference) {
  std::mt19937 random(16);
  expectEveryChunk(randomTable(random, 7, 3000), {"1", "2", "7", "999", "3000", "100000"});
  expectEveryChunk(randomTable(random, 300, 70), {"1", "7", "16", "17", "70", "1000"});
  const Table table = randomTable(random, 7, 3000);
  // Fewer columns than the table: later fields are left out.
  moderun::expectCase("transpose", {"-columns 1500", {{"t", joined(table, "\n")}},
                                    {"-file", "t", "-out", "o", "-col-chunk", "400", "-columns", "1500"}, 0,
                                    "running transpose()\n\n" + unusual(table, 1500), {{"o", reference(table, 1500)}}});
}

// A line longer than the read buffer, and windows that reach beyond what a pass first reads.
TEST(TransposeWide, LinesLongerThanTheReadBuffer) {
  Table table(3);
  for (size_t c = 0; c < 700000; ++c) table[0].push_back("c" + std::to_string(c));
  table[1] = {"x", "", "y"};
  for (size_t c = 0; c < 300000; ++c) table[2].push_back(c % 1000 ? "" : std::string(5000, 'z'));
  const Table shown = table;
  for (const char* chunk : {"250000", "1000000"}) {
    const moderun::Outcome o = moderun::run("transpose", {{"t", joined(table, "\n")}},
                                            {"-file", "t", "-out", "o", "-col-chunk", chunk}, "o");
    EXPECT_EQ(o.status, 0) << chunk;
    EXPECT_TRUE(o.output == reference(shown, 700000)) << chunk;
  }
}

}  // namespace
