// fragmentrows: the table cut into numbered pieces, their names, and pieces that are inputs.
#include <sys/stat.h>
#include <unistd.h>

#include "tests/utilities/mode_run.h"
#include "utilities/fragmentrows.h"

namespace {

// Console text expected at the start of every fragmentrows run.
const std::string kStart = "running fragmentRows()\n";
const std::string kSeven = "1\n2\n3\n4\n5\n6\n7\n";

// The console line names the base and the index style.
std::string prepended(const std::string& base) { return "Results are in " + base + " with prepended indexes\n"; }
// The warning is printed when the last piece's row count differs from the piece size; empty input
// gives one empty piece and a count of 0.
std::string attn(int n) { return "Attn! Last file contains " + std::to_string(n) + " rows\n"; }

// Prepend style puts "k_" before the last path component, and append style adds "_k" after the
// whole path; a dot in a directory name does not matter.
TEST(FragmentRows, PieceNames) {
  struct Case {
    const char* base;
    int k;
    bool append;
    const char* name;
  } cases[] = {
      {"t.out", 1, false, "1_t.out"},         {"t.out", 12, true, "t.out_12"},
      {"dir/x.out", 1, false, "dir/1_x.out"}, {"dir/x.out", 2, true, "dir/x.out_2"},
      {"/a/b/x", 3, false, "/a/b/3_x"},       {"a.b/x", 1, false, "a.b/1_x"},
  };
  for (const Case& c : cases) EXPECT_EQ(pieceName(c.base, c.k, c.append), c.name) << c.base;
}

TEST(FragmentRows, Cases) {
  // A size of 0, a negative size, a non-number or no size at all gives one line per piece and no
  // warning. The style is compared exactly, so "Append" prepends. Empty lines are dropped, "\r\n"
  // becomes "\n", and a last line without a line feed gets one. When any piece name that will be
  // written equals the input, the run fails before writing anything. A name like a piece that lies
  // past the last piece is left alone, and an existing file that is not the input is overwritten.
  const moderun::ModeCase cases[] = {
      {"7 lines in pieces of 3", {{"t", kSeven}}, {"-file", "t", "-out", "p", "-fragmentsize", "3"}, 0,
       kStart + prepended("p") + attn(1), {{"1_p", "1\n2\n3\n"}, {"2_p", "4\n5\n6\n"}, {"3_p", "7\n"}}},
      {"6 lines in pieces of 3", {{"t", "1\n2\n3\n4\n5\n6\n"}}, {"-file", "t", "-out", "p", "-fragmentsize", "3"}, 0,
       kStart + prepended("p"), {{"1_p", "1\n2\n3\n"}, {"2_p", "4\n5\n6\n"}, {"3_p", std::nullopt}}},
      {"empty input", {{"t", ""}}, {"-file", "t", "-out", "p", "-fragmentsize", "3"}, 0, kStart + prepended("p") + attn(0),
       {{"1_p", ""}, {"2_p", std::nullopt}}},
      {"size 0", {{"t", "a\nb\n"}}, {"-file", "t", "-out", "p", "-fragmentsize", "0"}, 0, kStart + prepended("p"),
       {{"1_p", "a\n"}, {"2_p", "b\n"}}},
      {"size -5", {{"t", "a\nb\n"}}, {"-file", "t", "-out", "p", "-fragmentsize", "-5"}, 0, kStart + prepended("p"),
       {{"1_p", "a\n"}, {"2_p", "b\n"}}},
      {"size a word", {{"t", "a\nb\n"}}, {"-file", "t", "-out", "p", "-fragmentsize", "many"}, 0, kStart + prepended("p"),
       {{"1_p", "a\n"}, {"2_p", "b\n"}}},
      {"append style", {{"t", "a\nb\nc\n"}}, {"-file", "t", "-out", "p", "-fragmentsize", "2", "-style", "append"}, 0,
       kStart + "Results are in p with appended indexes\n" + attn(1), {{"p_1", "a\nb\n"}, {"p_2", "c\n"}}},
      {"Append is not append", {{"t", "a\n"}}, {"-file", "t", "-out", "p", "-style", "Append"}, 0, kStart + prepended("p"),
       {{"1_p", "a\n"}, {"p_1", std::nullopt}}},
      {"prepend", {{"t", "a\n"}}, {"-file", "t", "-out", "p", "-style", "prepend"}, 0, kStart + prepended("p"),
       {{"1_p", "a\n"}}},
      {"empty lines dropped, line ends made single", {{"t", "\na\r\n\n\nb\n\nc"}},
       {"-file", "t", "-out", "p", "-fragmentsize", "2"}, 0, kStart + prepended("p") + attn(1),
       {{"1_p", "a\nb\n"}, {"2_p", "c\n"}}},
      {"default base name", {{"data.txt", "a\nb\n"}}, {"-file", "data.txt"}, 0,
       "output name = input name + '.out'\n" + kStart + prepended("data.txt.out"),
       {{"1_data.txt.out", "a\n"}, {"2_data.txt.out", "b\n"}}},
      {"-file absent", {}, {"-out", "p"}, 1, "You need to specify '-file'.\n\n", {{"1_p", std::nullopt}}},
      // Mends: the number goes before the last path component; no piece overwrites the input.
      {"piece 1 would be the input", {{"1_t", "a\nb\n"}}, {"-file", "1_t", "-out", "t"}, 1,
       kStart + "Output file '1_t' is the input file '1_t'; choose another output name\n", {{"1_t", "a\nb\n"}}},
      // Mend: refused before any piece is written.
      {"a later piece would be the input", {{"2_t", "a\nb\nc\n"}}, {"-file", "2_t", "-out", "t"}, 1,
       kStart + "Output file '2_t' is the input file '2_t'; choose another output name\n",
       {{"1_t", std::nullopt}, {"2_t", "a\nb\nc\n"}}},
      {"the issue's run", {{"2_base", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"}},
       {"-file", "2_base", "-fragmentsize", "3", "-out", "base"}, 1,
       kStart + "Output file '2_base' is the input file '2_base'; choose another output name\n",
       {{"1_base", std::nullopt}, {"2_base", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"}}},
      {"append style", {{"t_3", "a\nb\nc\n"}}, {"-file", "t_3", "-out", "t", "-style", "append"}, 1,
       kStart + "Output file 't_3' is the input file 't_3'; choose another output name\n",
       {{"t_1", std::nullopt}, {"t_3", "a\nb\nc\n"}}},
      {"a piece never reached is no clash", {{"3_t", "a\n\nb\n"}}, {"-file", "3_t", "-out", "t"}, 0,
       kStart + "Results are in t with prepended indexes\n", {{"1_t", "a\n"}, {"2_t", "b\n"}, {"3_t", "a\n\nb\n"}}},
      {"a name like a piece that is another file", {{"t", "a\nb\n"}, {"2_p", "old\n"}}, {"-file", "t", "-out", "p"}, 0,
       kStart + prepended("p"), {{"1_p", "a\n"}, {"2_p", "b\n"}}},
  };
  for (const moderun::ModeCase& c : cases) moderun::expectCase("fragmentrows", c);
}

// pieceNumber gives k only for a decimal from 1 to 2147483647 with no leading zero, followed by
// "_" and the base's last component (prepend) or preceded by that component and "_" (append);
// everything else gives 0. So "1_2_t" is 0, "3_" matches base "dir/" with its empty last
// component, and 2147483648 is 0.
TEST(FragmentRows, PieceNumbersOfDirectoryEntries) {
  struct Case {
    const char* entry;
    const char* base;
    bool append;
    int k;
  } cases[] = {
      {"1_t.out", "t.out", false, 1},      {"12_t.out", "dir/t.out", false, 12}, {"t.out_7", "t.out", true, 7},
      {"t.out_7", "a/b/t.out", true, 7},   {"t.out", "t.out", false, 0},         {"_t.out", "t.out", false, 0},
      {"01_t.out", "t.out", false, 0},     {"0_t.out", "t.out", false, 0},       {"x1_t.out", "t.out", false, 0},
      {"1_t.out", "t.out", true, 0},       {"t.out_", "t.out", true, 0},         {"t.out_1a", "t.out", true, 0},
      {"2147483647_t", "t", false, 2147483647}, {"2147483648_t", "t", false, 0}, {"1_2_t", "t", false, 0},
      {"3_", "dir/", false, 3},            {"5_5", "5", false, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(pieceNumber(c.entry, c.base, c.append), c.k) << c.entry << " " << c.base;
  // Every piece name is read back as its number.
  for (const bool append : {false, true})
    for (const int k : {1, 9, 10, 4711}) {
      const QByteArray name = pieceName("d/x.out", k, append);
      // Only the part after the last '/' is passed, as a directory entry would be.
      EXPECT_EQ(pieceNumber(name.mid(name.lastIndexOf('/') + 1), "d/x.out", append), k) << name.constData();
    }
}

// Mend: the input reached through another name of the same file (a hard link in the pieces'
// directory) is found before any piece is written.
TEST(FragmentRows, InputLinkedAsALaterPieceIsRefusedFirst) {
  e2e::TempDir dir;
  mkdir(dir.file("out").c_str(), 0755);
  e2e::writeFile(dir.file("data.txt"), "a\nb\nc\n");
  // A hard link makes out/3_p the same file as data.txt under another name; three lines at one
  // line per piece reach piece 3, so the clash is seen by file and not by name.
  ASSERT_EQ(link(dir.file("data.txt").c_str(), dir.file("out/3_p").c_str()), 0);
  const std::vector<std::string> words = {"-M", "fragmentrows", "-file", "data.txt", "-out", "out/p"};
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::maskTimes(r.out),
            e2e::preamble(words) + kStart + "Output file 'out/3_p' is the input file 'data.txt'; choose another output name\n");
  // The refusal comes before piece 1 is written, and the input keeps its lines.
  EXPECT_FALSE(e2e::fileExists(dir.file("out/1_p")));
  EXPECT_EQ(e2e::readFile(dir.file("data.txt")), "a\nb\nc\n");
}

// With prepend style the number goes on the file name inside out/, not on the directory.
TEST(FragmentRows, PiecesStayInTheBaseDirectory) {
  e2e::TempDir dir;
  mkdir(dir.file("out").c_str(), 0755);
  e2e::writeFile(dir.file("t"), "a\nb\n");
  const std::vector<std::string> words = {"-M", "fragmentrows", "-file", "t", "-out", "out/t.out"};
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(e2e::maskTimes(r.out), e2e::preamble(words) + kStart + prepended("out/t.out") + e2e::epilogue());
  EXPECT_EQ(e2e::readFile(dir.file("out/1_t.out")), "a\n");
  EXPECT_EQ(e2e::readFile(dir.file("out/2_t.out")), "b\n");
}

// Pieces against a plain reference, on lines with empty lines and carriage returns among them
// and a last line without its line feed, for pieces of one line up to more than the table; the
// long table spans many read blocks, so lines and pieces end inside and across them.
TEST(FragmentRows, PiecesMatchAReference) {
  struct Shape {
    int lines;
    int empty, cr;  // every so many lines an empty one, or one with a carriage return
    std::vector<int> sizes;
  };
  // A 40-line table and a 40000-line one; each sizes list includes a size that exceeds the kept
  // lines.
  const Shape shapes[] = {{40, 7, 11, {1, 2, 3, 8, 34, 100}}, {40000, 7001, 9001, {997, 12345, 50000}}};
  for (const Shape& shape : shapes) {
    std::string table;
    std::vector<std::string> kept;  // the non-empty lines as pieces hold them
    for (int i = 0; i < shape.lines; ++i) {
      // Line i is empty when i % empty is 3, and otherwise ends in "\r" when i % cr is 5; the
      // empty test comes first.
      const std::string line = i % shape.empty == 3 ? "" : "line " + std::to_string(i) + (i % shape.cr == 5 ? "\r" : "");
      // Only the last line has no line feed.
      table += line + (i == shape.lines - 1 ? "" : "\n");
      // kept holds what the pieces should hold: non-empty lines without their "\r".
      if (!line.empty()) kept.push_back(i % shape.cr == 5 ? line.substr(0, line.size() - 1) : line);
    }
    for (const bool carriageReturns : {false, true}) {
      std::string input = table;
      if (!carriageReturns)
        for (size_t at; (at = input.find('\r')) != std::string::npos;) input.erase(at, 1);
      for (const int size : shape.sizes) {
        moderun::ModeCase c{std::to_string(shape.lines) + " lines, size " + std::to_string(size) +
                                (carriageReturns ? " with CR" : ""),
                            {{"t", input}},
                            {"-file", "t", "-out", "p", "-fragmentsize", std::to_string(size)},
                            0,
                            kStart + prepended("p"),
                            {}};
        size_t piece = 0;
        for (size_t i = 0; i < kept.size(); i += static_cast<size_t>(size)) {
          std::string text;
          for (size_t j = i; j < std::min(kept.size(), i + static_cast<size_t>(size)); ++j) text += kept[j] + "\n";
          c.expect[std::to_string(++piece) + "_p"] = text;
        }
        // No piece may exist after the last one.
        c.expect[std::to_string(piece + 1) + "_p"] = std::nullopt;
        // The rows in the last piece: 34 - 4*8 = 2 for size 8 gives the warning, while size 34
        // gives 34 and no warning.
        const int last = static_cast<int>(kept.size()) - static_cast<int>(piece - 1) * size;
        if (last != size) c.console += attn(last);
        moderun::expectCase("fragmentrows", c);
      }
    }
  }
}

}  // namespace
