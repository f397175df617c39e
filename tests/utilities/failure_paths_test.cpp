// The table utilities' failure paths end to end: every mode writing to a full device
// (/dev/full) reports the write error with the output's name and ends with status 1, and a
// mode that stops on an error leaves the rows it wrote before it in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/utilities/mode_run.h"

namespace {

struct WriteCase {
  const char* mode;
  moderun::Words words;       // "-out" names `full` (or a file the mode writes is linked there)
  moderun::Files files;
  const char* link;           // a file name the mode writes, made a link to /dev/full; or null
  std::string message;        // the last console line
};

const std::string kTable = "rs1\tA\t0.01\nrs1\tB\t0.002\nrs1\tA/B\t0.005\n";
const std::string kFullMessage = "Error writing file '/dev/full'\n";

}  // namespace

TEST(WriteErrors, EveryModeReportsAFullDevice) {
  const moderun::Files in = {{"in.txt", kTable}};
  const std::vector<WriteCase> cases = {
      {"extract", {"-file", "in.txt", "-out", "/dev/full", "-columns", "1-2", "-rows", "1-3"}, in, nullptr, kFullMessage},
      {"combitable", {"-file", "in.txt", "-out", "/dev/full", "-columns", "3-3", "-delim", "tab"}, in, nullptr, kFullMessage},
      {"transpose", {"-file", "in.txt", "-out", "/dev/full"}, in, nullptr, kFullMessage},
      {"fragmentrows", {"-file", "in.txt", "-out", "p", "-fragmentsize", "2"}, in, "1_p", "Error writing file '1_p'\n"},
      {"singlemath", {"-file", "in.txt", "-out", "/dev/full", "-columns", "3", "-function", "square"}, in, nullptr, kFullMessage},
      {"changedelim", {"-file", "in.txt", "-out", "/dev/full", "-delim1", "tab", "-delim2", "comma"}, in, nullptr, kFullMessage},
      {"remseqdup", {"-file", "in.txt", "-out", "/dev/full", "-column", "1"}, in, nullptr, kFullMessage},
      {"multicount", {"-list", "ids.txt", "-file", "in.txt", "-out", "/dev/full", "-column", "1"},
       {{"in.txt", kTable}, {"ids.txt", "rs1\n"}}, nullptr, kFullMessage},
      {"findbetter", {"-file", "in.txt", "-out", "/dev/full", "-valuecolumn", "3", "-header", "no"}, in, nullptr, kFullMessage},
      {"multifilter", {"-file", "in.txt", "-out", "/dev/full", "-filter", "3_S_1", "-header", "no"}, in, nullptr, kFullMessage},
      {"combifilter", {"-file", "in.txt", "-out", "/dev/full", "-valuecolumn", "3", "-header", "no", "-iddelim", "slash"}, in, nullptr, kFullMessage},
      {"extractid", {"-file", "in.txt", "-out", "/dev/full", "-is", "rs1"}, in, nullptr, kFullMessage},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.mode);
    e2e::TempDir dir;
    for (const auto& f : c.files) e2e::writeFile(dir.file(f.first), f.second);
    if (c.link != nullptr) {
      ASSERT_EQ(symlink("/dev/full", dir.file(c.link).c_str()), 0);
    }
    moderun::Words args = {"-M", c.mode};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const e2e::RunResult r = e2e::run(args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    ASSERT_GE(r.out.size(), c.message.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - c.message.size()), c.message) << r.out;
  }
}

// Very long fields and lines reach every mode whole: a 10 MB first field travels to the output
// unchanged (fast), and one mode of each reader takes a 100 MB line (slow).
TEST(LongFields, TenMegabyteFieldInEveryMode) {
  const std::string field(10000000, 'x');
  const std::string table = field + "\tA\t0.01\nrs1\tA/B\t0.004\n";
  struct Case {
    const char* mode;
    moderun::Words words;
    bool echoes = true;  // the long field is in the output
  } cases[] = {
      {"extract", {"-columns", "1-3", "-rows", "1-2", "-delim", "tab"}},
      {"combitable", {"-columns", "3-3", "-delim", "tab"}},
      {"transpose", {}},
      {"singlemath", {"-columns", "3", "-function", "square"}},
      {"changedelim", {"-delim1", "tab", "-delim2", "comma"}},
      {"remseqdup", {"-column", "1"}},
      {"multicount", {"-list", "ids.txt", "-column", "1"}},
      {"findbetter", {"-valuecolumn", "3", "-header", "no"}},
      {"multifilter", {"-filter", "3_S_1", "-header", "no"}},
      {"combifilter", {"-valuecolumn", "3", "-header", "no", "-iddelim", "slash"}, false},
      {"extractid", {"-is", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    moderun::Words words = {"-file", "in.txt", "-out", "out.txt"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    const moderun::Outcome o = moderun::run(c.mode, {{"in.txt", table}, {"ids.txt", field + "\n"}}, words, "out.txt");
    EXPECT_EQ(o.status, 0) << o.console;
    if (c.echoes) {
      EXPECT_NE(o.output.find(field), std::string::npos) << o.output.substr(0, 200);
    }
  }
  // fragmentrows writes its pieces under names of its own.
  e2e::TempDir dir;
  e2e::writeFile(dir.file("in.txt"), table);
  const e2e::RunResult r = e2e::run({"-M", "fragmentrows", "-file", "in.txt", "-out", "p", "-fragmentsize", "1"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(e2e::readFile(dir.file("1_p")), field + "\tA\t0.01\n");
}

TEST(LongFields, Slow_HundredMegabyteLine) {
  // Ten fields of 10 MB: the table reader (through extract) and changedelim's own reader.
  const std::string field(10000000, 'y');
  std::string line = field;
  for (int i = 1; i < 10; ++i) line += "\t" + field;
  const std::string table = line + "\nshort\tline\n";
  for (const char* mode : {"extract", "changedelim"}) {
    SCOPED_TRACE(mode);
    moderun::Words words = {"-file", "in.txt", "-out", "out.txt"};
    if (std::string(mode) == "extract") {
      words.insert(words.end(), {"-columns", "2", "-rows", "1-2", "-delim", "tab"});
    } else {
      words.insert(words.end(), {"-delim1", "tab", "-delim2", "comma"});
    }
    const moderun::Outcome o = moderun::run(mode, {{"in.txt", table}}, words, "out.txt");
    EXPECT_EQ(o.status, 0) << o.console;
    if (std::string(mode) == "extract") {
      EXPECT_TRUE(o.output == field + "\nline\n") << o.output.size();
    } else {
      std::string commas = line;
      for (char& ch : commas) ch = ch == '\t' ? ',' : ch;
      EXPECT_TRUE(o.output == commas + "\nshort,line\n") << o.output.size();
    }
  }
}

namespace {

// A table of rows "rs<i>\t<i>" followed by one row whose value is no number.
std::string rowsThenBadValue(int rows) {
  std::string table = "M\tP\n";
  for (int i = 1; i <= rows; ++i) table += "rs" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
  return table + "bad\tx\n";
}

}  // namespace

// Mend: every mode that can stop after it began to write leaves what it wrote before the
// error in the file, then ends with status 1.
TEST(WriteErrors, RowsWrittenBeforeAnErrorStay) {
  const std::string big = rowsThenBadValue(200000);  // more than one write block of output
  const std::string bigKept = big.substr(0, big.size() - std::string("bad\tx\n").size());
  const std::vector<moderun::ModeCase> cases = {
      {"multifilter, the issue's table", {{"m.txt", "M\tP\nrs1\t0.01\nrs2\t0.5\nrs3\t\nrs4\t0.001\n"}},
       {"-file", "m.txt", "-filter", "P_S_0.1", "-out", "f"}, 1,
       "running mutifilter()\n\nError reading column 1 \nLine 4, column 2 (P): '' is not a number\n",
       {{"f", "M\tP\nrs1\t0.01\n"}}},
      {"multifilter, many rows", {{"t", big}}, {"-file", "t", "-filter", "P_L_0", "-out", "f"}, 1,
       "running mutifilter()\n\nError reading column 1 \nLine 200002, column 2 (P): 'x' is not a number\n", {{"f", bigKept}}},
      {"multifilter, a filter error after the header", {{"t", "M\tP\n1\t2\n"}}, {"-file", "t", "-filter", "Q_S_1", "-out", "f"},
       1, "Header ID not found\n", {{"f", "M\tP\n"}}},
      {"findbetter", {{"t", "H\nM\tA\t0.1\nM\tB\t0.01\nM\tC\tx\n"}}, {"-file", "t", "-valuecolumn", "3", "-out", "f"}, 1,
       "running findBetter()\n\nSome values from column 3 could not be read\n", {{"f", "H\nM\tA\t0.1\nM\tB\t0.01\n"}}},
      {"combifilter", {{"t", "M\tA\t1\nM\tB\t1\nM\tA/B\t0.5\nM\tA/B/C\t0.1\n"}},
       {"-file", "t", "-valuecolumn", "3", "-header", "no", "-iddelim", "slash", "-out", "f"}, 1,
       "running combiFilter()\n\nTrait name on row 4 contains error\n",
       {{"f", "Marker\tTrait1\tTrait2\tCombination\tTrait1\tTrait2\tOK\nM\tA\tB\t0.5\t1\t1\t2\n"}}},
      {"extractid", {{"t", "H\nrow\n"}}, {"-file", "t", "-header", "yes", "-out", "f"}, 1,
       "running extractID()\n\nYou have to select reference string (either '-is' or '-contains')\n", {{"f", "H\n"}}},
  };
  for (const moderun::ModeCase& c : cases) moderun::expectCase(c.name.substr(0, c.name.find(',')), c);

  // fragmentrows: the pieces before one that cannot be made are whole.
  e2e::TempDir dir;
  e2e::writeFile(dir.file("t"), "a\nb\nc\n");
  ASSERT_EQ(mkdir(dir.file("2_p").c_str(), 0755), 0);
  const moderun::Words words = {"-M", "fragmentrows", "-file", "t", "-out", "p", "-fragmentsize", "2"};
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::maskTimes(r.out),
            e2e::preamble(words) + "running fragmentRows()\nCannot open output file '2_p': Is a directory\n");
  EXPECT_EQ(e2e::readFile(dir.file("1_p")), "a\nb\n");
}

// The rows gathered before an error cannot reach a full device: that is said after the error.
TEST(WriteErrors, KeptRowsThatCannotBeWrittenAreReported) {
  e2e::TempDir dir;
  e2e::writeFile(dir.file("t"), rowsThenBadValue(3));
  const moderun::Words words = {"-M", "multifilter", "-file", "t", "-filter", "P_L_0", "-out", "/dev/full"};
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::maskTimes(r.out), e2e::preamble(words) + "running mutifilter()\n\nError reading column 1 \n" +
                                       "Line 5, column 2 (P): 'x' is not a number\n" + kFullMessage);
  EXPECT_EQ(r.err, "");
}
