// Runs table modes end to end in fresh directories and checks what they printed and wrote.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e.h"

namespace moderun {

using Words = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;  // (name, content)

struct Outcome {
  int status = -1;
  std::string console;  // standard output, time lines masked
  std::string err;
  bool outputExists = false;
  std::string output;
};

// Writes `files` into a fresh directory, runs "pluvant -M mode words..." there and reads back
// the file named `outName`.
inline Outcome run(const std::string& mode, const Files& files, const Words& words, const std::string& outName) {
  e2e::TempDir dir;
  for (const auto& f : files) e2e::writeFile(dir.file(f.first), f.second);
  Words args = {"-M", mode};
  args.insert(args.end(), words.begin(), words.end());
  const e2e::RunResult r = e2e::run(args, dir.path());
  Outcome o;
  o.status = r.status;
  o.console = e2e::maskTimes(r.out);
  o.err = r.err;
  o.outputExists = e2e::fileExists(dir.file(outName));
  if (o.outputExists) o.output = e2e::readFile(dir.file(outName));
  return o;
}

// The console text of a run of `mode` with `words`: the preamble, what the mode itself
// printed, and the closing time lines when the run succeeded.
inline std::string console(const std::string& mode, const Words& words, const std::string& printed,
                           bool succeeded) {
  Words args = {"-M", mode};
  args.insert(args.end(), words.begin(), words.end());
  return e2e::preamble(args) + printed + (succeeded ? e2e::epilogue() : "");
}

// Expects a successful run that printed `printed` and wrote exactly `output`.
inline void expectRun(const std::string& mode, const Files& files, const Words& words, const std::string& outName,
                      const std::string& printed, const std::string& output, const std::string& what) {
  const Outcome o = run(mode, files, words, outName);
  EXPECT_EQ(o.status, 0) << what;
  EXPECT_EQ(o.console, console(mode, words, printed, true)) << what;
  EXPECT_EQ(o.output, output) << what;
  EXPECT_EQ(o.err, "") << what;
}

// One table in, one output: `lead` words (naming in.txt and the output) come before the case's own.
struct Case {
  const char* what;
  std::string input;
  Words words;
  std::string output;
};

inline void expectCases(const std::string& mode, const Words& lead, const std::string& outName,
                        const std::string& printed, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Words words = lead;
    words.insert(words.end(), c.words.begin(), c.words.end());
    expectRun(mode, {{"in.txt", c.input}}, words, outName, printed, c.output, c.what);
  }
}

// A run that ends with status 1 after printing `printed`; the output file, when created, holds
// what was written before the error (`output`, mostly nothing).
struct Failure {
  const char* what;
  Words words;
  std::string printed;
  std::string outName;
  bool outputCreated;
  std::string output = "";
};

inline void expectFailures(const std::string& mode, const Files& files, const std::vector<Failure>& cases) {
  for (const Failure& c : cases) {
    const Outcome o = run(mode, files, c.words, c.outName);
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(o.console, console(mode, c.words, c.printed, false)) << c.what;
    EXPECT_EQ(o.outputExists, c.outputCreated) << c.what;
    EXPECT_EQ(o.output, c.output) << c.what;
  }
}

// One-table runs that end with status 1 after printing `printed`, with the output file already
// created and holding what was written before the error (`output`): `lead` words (naming in.txt
// and the output) come before the case's own.
struct TableFailure {
  const char* what;
  std::string input;
  Words words;
  std::string printed;
  std::string output = "";
};

inline void expectTableFailures(const std::string& mode, const Words& lead, const std::string& outName,
                                const std::vector<TableFailure>& cases) {
  for (const TableFailure& c : cases) {
    Words words = lead;
    words.insert(words.end(), c.words.begin(), c.words.end());
    expectFailures(mode, {{"in.txt", c.input}}, {{c.what, words, c.printed, outName, true, c.output}});
  }
}

// The refusal printed when "-out" names the input `input` through the path `out`.
inline std::string overwriteRefusal(const std::string& out, const std::string& input) {
  return "Output file '" + out + "' is the input file '" + input + "'; choose another output name\n";
}

// A case with any number of input and output files: each named output must hold exactly the
// given text, or (nullopt) must not exist.
struct ModeCase {
  std::string name;
  std::map<std::string, std::string> files;  // written before the run, names relative
  Words options;                              // the words after "-M <mode>"
  int status;
  std::string console;  // what the mode prints; preamble (and, on success, epilogue) added
  std::map<std::string, std::optional<std::string>> expect;
};

// Runs the case; `env` sets the run's environment (LC_ALL=C unless it says otherwise).
inline void expectCase(const std::string& mode, const ModeCase& c, const std::map<std::string, std::string>& env = {}) {
  SCOPED_TRACE(c.name);
  e2e::TempDir dir;
  for (const auto& f : c.files) e2e::writeFile(dir.file(f.first), f.second);
  Words words = {"-M", mode};
  words.insert(words.end(), c.options.begin(), c.options.end());
  const e2e::RunResult r = e2e::run(words, dir.path(), env);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(e2e::maskTimes(r.out), console(mode, c.options, c.console, c.status == 0));
  EXPECT_EQ(r.err, "");
  for (const auto& f : c.expect) {
    if (!f.second) {
      EXPECT_FALSE(e2e::fileExists(dir.file(f.first))) << f.first;
    } else {
      ASSERT_TRUE(e2e::fileExists(dir.file(f.first))) << f.first;
      EXPECT_EQ(e2e::readFile(dir.file(f.first)), *f.second) << f.first;
    }
  }
}

}  // namespace moderun
