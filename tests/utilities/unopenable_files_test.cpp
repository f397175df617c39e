// Every utility mode, on every file it cannot open: one line naming the file's role, its name
// and the reason, status 1, nothing on standard error, and an earlier result left as it was.
#include <sys/stat.h>

#include "tests/utilities/mode_table.h"

namespace {

using moderun::kModes;
using moderun::Mode;

const std::string kEarlier = "an earlier result\n";

struct Unopenable {
  const char* what;
  std::string file;  // "-file" value
  std::string out;   // "-out" value
  std::string message;
  bool needsTextNames;
};

const std::vector<Unopenable> kCases = {
    {"missing input", "nosuch.txt", "old.out", "Cannot open input file 'nosuch.txt': No such file or directory\n",
     false},
    {"input is a directory", "adir", "old.out", "Cannot open input file 'adir': Is a directory\n", false},
    {"empty input name", "", "old.out", "Cannot open input file '': No such file or directory\n", true},
    {"output in a missing directory", "in.txt", "nodir/x.out",
     "Cannot open output file 'nodir/x.out': No such file or directory\n", false},
};

// Runs mode with options in a directory that holds in.txt, ids.txt, the directory adir and,
// unless `earlier` is empty, the file `earlier` holding kEarlier: status 1, `message` after the
// start line, nothing on standard error, the earlier file unchanged and `absent` not made.
void expectRefused(const Mode& mode, const moderun::Words& options, const std::string& message,
                   const std::string& what, const std::string& earlier, const std::string& absent = "") {
  SCOPED_TRACE(mode.word + ": " + what);
  e2e::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0755), 0);
  e2e::writeFile(dir.file("in.txt"), "a\t1\n");
  e2e::writeFile(dir.file("ids.txt"), "a\n");
  if (!earlier.empty()) e2e::writeFile(dir.file(earlier), kEarlier);
  moderun::Words words = {"-M", mode.word};
  words.insert(words.end(), options.begin(), options.end());
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::maskTimes(r.out), moderun::console(mode.word, options, message, false));
  EXPECT_EQ(r.err, "");
  if (!earlier.empty()) {
    EXPECT_EQ(e2e::readFile(dir.file(earlier)), kEarlier);
  }
  if (!absent.empty()) {
    EXPECT_FALSE(e2e::fileExists(dir.file(absent))) << absent;
  }
}

// With an earlier result in the first file that "-out" old.out names.
void expectRefused(const Mode& mode, const moderun::Words& options, const std::string& message,
                   const std::string& what) {
  expectRefused(mode, options, mode.start + message, what, moderun::firstOutput(mode, "old.out"));
}

moderun::Words withFiles(const Mode& mode, const std::string& file, const std::string& out) {
  return moderun::invocation(mode, {"-file", file, "-out", out});
}

TEST(UnopenableFiles, EveryModeNamesTheFileAndKeepsEarlierResults) {
  for (const Mode& mode : kModes) {
    for (const Unopenable& c : kCases) {
      if (c.needsTextNames && !mode.textNames) continue;
      std::string message = c.message;
      // fragmentrows numbers its pieces in front of the file name.
      const size_t piece = message.find(c.out);
      if (piece != std::string::npos) message.replace(piece, c.out.size(), moderun::firstOutput(mode, c.out));
      expectRefused(mode, withFiles(mode, c.file, c.out), message, c.what);
    }
  }
}

TEST(UnopenableFiles, OutputThatIsADirectoryOrHasNoName) {
  for (const Mode& mode : kModes) {
    if (mode.pieces) continue;  // its pieces never carry the bare name
    expectRefused(mode, withFiles(mode, "in.txt", "adir"), "Cannot open output file 'adir': Is a directory\n",
                  "output is a directory");
    if (mode.textNames)
      expectRefused(mode, withFiles(mode, "in.txt", ""), "Cannot open output file '': No such file or directory\n",
                    "empty output name");
  }
}

// An input that cannot be opened ends the run before any output is made, under the formed
// output name (announced first by the modes that announce it) or the given one.
TEST(UnopenableFiles, MissingInputMakesNoOutput) {
  const std::string message = "Cannot open input file 'absent.txt': No such file or directory\n";
  const std::string notice = "output name = input name + '.out'\n";
  for (const Mode& mode : kModes) {
    expectRefused(mode, moderun::invocation(mode, {"-file", "absent.txt"}),
                  (mode.notice ? notice : "") + mode.start + message, "formed output name", "",
                  moderun::firstOutput(mode, "absent.txt.out"));
    expectRefused(mode, withFiles(mode, "absent.txt", "o"), mode.start + message, "given output name", "",
                  moderun::firstOutput(mode, "o"));
  }
}

TEST(UnopenableFiles, MulticountListIsOpenedBeforeTheOutput) {
  const Mode& multicount = moderun::modeNamed("multicount");
  for (const std::string list : {"nosuch.txt", "adir", ""}) {
    const moderun::Words words = {"-list", list, "-file", "in.txt", "-out", "old.out"};
    const std::string reason = list == "adir" ? "Is a directory" : "No such file or directory";
    expectRefused(multicount, words, "Cannot open list file '" + list + "': " + reason + "\n", "list " + list);
  }
}

}  // namespace
