// Every utility mode, on every file it cannot open: one line naming the file's role, its name
// and the reason, status 1, nothing on standard error, and an earlier result left as it was.
#include <sys/stat.h>

#include "tests/utilities/mode_run.h"

namespace {

const std::string kEarlier = "an earlier result\n";

struct Mode {
  std::string word;
  moderun::Words options;  // everything but "-file" and "-out"
  std::string start;       // printed before the files are opened
  bool textNames;          // an empty "-file" or "-out" value is a name (not absent)
  std::string piece;       // the first output file written for "-out" old.out
};

const std::vector<Mode> kModes = {
    {"changedelim", {"-delim1", "comma"}, "running changeDelim()\n", false, "old.out"},
    {"extract", {"-columns", "1", "-rows", "1"}, "running extract()\n\n", true, "old.out"},
    {"combitable", {"-columns", "1-2"}, "running combiTable()\n\n", false, "old.out"},
    {"transpose", {}, "running transpose()\n\n", true, "old.out"},
    {"fragmentrows", {}, "running fragmentRows()\n", true, "1_old.out"},
    {"singlemath", {"-columns", "1"}, "running singleMath()\n\n", true, "old.out"},
    {"multicount", {"-list", "ids.txt"}, "running multiCount()\n\n", true, "old.out"},
    {"remseqdup", {}, "running remSeqDup()\n\n", true, "old.out"},
    {"findbetter", {"-valuecolumn", "2"}, "running findBetter()\n\n", true, "old.out"},
    // multifilter prints its start line only once its files are open and its filter read.
    {"multifilter", {"-filter", "P_S_1", "-header", "no"}, "", true, "old.out"},
    {"combifilter", {"-valuecolumn", "2"}, "running combiFilter()\n\n", true, "old.out"},
    {"extractid", {"-is", "a"}, "running extractID()\n\n", true, "old.out"},
};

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

void expectRefused(const Mode& mode, const moderun::Words& options, const std::string& message,
                   const std::string& what) {
  SCOPED_TRACE(mode.word + ": " + what);
  e2e::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0755), 0);
  e2e::writeFile(dir.file("in.txt"), "a\t1\n");
  e2e::writeFile(dir.file("ids.txt"), "a\n");
  e2e::writeFile(dir.file(mode.piece), kEarlier);
  moderun::Words words = {"-M", mode.word};
  words.insert(words.end(), options.begin(), options.end());
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(e2e::maskTimes(r.out), moderun::console(mode.word, options, mode.start + message, false));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(e2e::readFile(dir.file(mode.piece)), kEarlier);
}

moderun::Words withFiles(const Mode& mode, const std::string& file, const std::string& out) {
  moderun::Words words = {"-file", file, "-out", out};
  words.insert(words.end(), mode.options.begin(), mode.options.end());
  return words;
}

TEST(UnopenableFiles, EveryModeNamesTheFileAndKeepsEarlierResults) {
  for (const Mode& mode : kModes) {
    for (const Unopenable& c : kCases) {
      if (c.needsTextNames && !mode.textNames) continue;
      std::string message = c.message;
      // fragmentrows numbers its pieces in front of the file name.
      const size_t piece = message.find("x.out");
      if (mode.word == "fragmentrows" && piece != std::string::npos) message.replace(piece, 5, "1_x.out");
      expectRefused(mode, withFiles(mode, c.file, c.out), message, c.what);
    }
  }
}

TEST(UnopenableFiles, OutputThatIsADirectoryOrHasNoName) {
  for (const Mode& mode : kModes) {
    if (mode.word == "fragmentrows") continue;  // its pieces never carry the bare name
    expectRefused(mode, withFiles(mode, "in.txt", "adir"), "Cannot open output file 'adir': Is a directory\n",
                  "output is a directory");
    if (mode.textNames)
      expectRefused(mode, withFiles(mode, "in.txt", ""), "Cannot open output file '': No such file or directory\n",
                    "empty output name");
  }
}

TEST(UnopenableFiles, MulticountListIsOpenedBeforeTheOutput) {
  const Mode& multicount = kModes[6];
  ASSERT_EQ(multicount.word, "multicount");
  for (const std::string list : {"nosuch.txt", "adir", ""}) {
    const moderun::Words words = {"-list", list, "-file", "in.txt", "-out", "old.out"};
    const std::string reason = list == "adir" ? "Is a directory" : "No such file or directory";
    expectRefused(multicount, words, "Cannot open list file '" + list + "': " + reason + "\n", "list " + list);
  }
}

}  // namespace
