// What every utility mode does with the bytes of its input table: a byte-order mark at the
// start is no part of the first field.
#include "tests/utilities/mode_run.h"

namespace {

struct ModeRun {
  std::string mode;
  moderun::Words options;  // the input is in.txt; the output is out.txt (pieces 1_out.txt ...)
  std::string output;
};

// Tab-separated marker, name, value rows, such as the scan's result files hold.
const std::vector<ModeRun> kRuns = {
    {"changedelim", {"-delim2", "comma"}, "out.txt"},
    {"extract", {"-delim", "tab", "-columns", "1-3", "-rows", "1-9"}, "out.txt"},
    {"combitable", {"-delim", "tab", "-columns", "1-3"}, "out.txt"},
    {"transpose", {"-delim", "tab"}, "out.txt"},
    {"fragmentrows", {"-fragmentsize", "2"}, "1_out.txt"},
    {"singlemath", {"-columns", "3"}, "out.txt"},
    {"multicount", {"-list", "ids.txt"}, "out.txt"},
    {"remseqdup", {}, "out.txt"},
    {"findbetter", {"-column", "2", "-valuecolumn", "3", "-header", "no"}, "out.txt"},
    {"multifilter", {"-header", "no", "-filter", "3_S_1"}, "out.txt"},
    {"combifilter", {"-column", "2", "-valuecolumn", "3", "-iddelim", "slash", "-header", "no"}, "out.txt"},
    {"extractid", {"-column", "1", "-is", "m1"}, "out.txt"},
};

moderun::Outcome runOn(const ModeRun& r, const std::string& table, const std::string& ids) {
  moderun::Words words = {"-file", "in.txt", "-out", "out.txt"};
  words.insert(words.end(), r.options.begin(), r.options.end());
  return moderun::run(r.mode, {{"in.txt", table}, {"ids.txt", ids}}, words, r.output);
}

TEST(InputBytes, ByteOrderMarkIsNoPartOfTheFirstField) {
  const std::string table = "m1\tA\t0.5\nm1\tA/B\t0.1\nm2\tB\t2\n";
  for (const ModeRun& r : kRuns) {
    SCOPED_TRACE(r.mode);
    const moderun::Outcome plain = runOn(r, table, "m1\n");
    const moderun::Outcome marked = runOn(r, "\xEF\xBB\xBF" + table, "m1\n");
    EXPECT_EQ(plain.status, 0);
    EXPECT_FALSE(plain.output.empty());
    EXPECT_EQ(marked.status, plain.status);
    EXPECT_EQ(marked.output, plain.output);
    EXPECT_EQ(marked.err, "");
  }
}

}  // namespace
