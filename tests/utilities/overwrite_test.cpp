// Every utility mode refuses an output that is one of its inputs, whatever name reaches it,
// before it writes anything: the input keeps its bytes.
#include <unistd.h>

#include "tests/utilities/mode_table.h"

namespace {

using moderun::kModes;
using moderun::Mode;

const std::string kTable = "m1\tA\t0.5\nm1\tA/B\t0.1\nm2\tB\t2\n";
const std::string kIds = "m1\n";

// Runs mode with "-out" out on its inputs (the table as the first file that out names, the
// other inputs beside it), where `link`, when given, is a symbolic link to `input`: the refusal
// names the output as the mode does and `input`, and `input` is unchanged.
void expectRefusal(const Mode& mode, const std::string& out, const std::string& input, const std::string& link = "") {
  SCOPED_TRACE(mode.word + " -out " + out);
  e2e::TempDir dir;
  const std::string file = moderun::firstOutput(mode, "in.txt");
  e2e::writeFile(dir.file(file), kTable);
  for (const std::string& other : mode.otherInputs) e2e::writeFile(dir.file(other), kIds);
  if (!link.empty()) {
    ASSERT_EQ(symlink(input.c_str(), dir.file(link).c_str()), 0);
  }
  const moderun::Words words = moderun::invocation(mode, {"-file", file, "-out", out});
  moderun::Words all = {"-M", mode.word};
  all.insert(all.end(), words.begin(), words.end());
  const e2e::RunResult r = e2e::run(all, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::maskTimes(r.out),
            moderun::console(mode.word, words,
                             mode.start + moderun::overwriteRefusal(moderun::firstOutput(mode, out), input), false));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::readFile(dir.file(input)), input == file ? kTable : kIds);
}

TEST(EveryMode, RefusesToOverwriteItsInputUnderItsOwnName) {
  for (const Mode& mode : kModes) expectRefusal(mode, "in.txt", moderun::firstOutput(mode, "in.txt"));
}

TEST(EveryMode, RefusesToOverwriteItsInputThroughAnotherPath) {
  for (const Mode& mode : kModes) expectRefusal(mode, "./in.txt", moderun::firstOutput(mode, "in.txt"));
}

TEST(EveryMode, RefusesToOverwriteItsInputThroughALink) {
  for (const Mode& mode : kModes)
    expectRefusal(mode, "link", moderun::firstOutput(mode, "in.txt"), moderun::firstOutput(mode, "link"));
}

// A list is an input too: an output named like it would destroy it before it is read.
TEST(EveryMode, RefusesToOverwriteItsOtherInputs) {
  for (const Mode& mode : kModes)
    for (const std::string& other : mode.otherInputs) expectRefusal(mode, "./" + other, other);
}

}  // namespace
