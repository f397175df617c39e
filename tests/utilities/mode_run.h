// Runs one table mode end to end in a fresh directory and collects what it printed and wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/e2e.h"

namespace moderun {

struct Outcome {
  int status = -1;
  std::string console;  // standard output, time lines masked
  std::string err;
  bool outputExists = false;
  std::string output;
};

// Writes `files` (name, content) into a fresh directory, runs "pluvant -M mode words..." there
// and reads back the file named `outName`.
inline Outcome run(const std::string& mode, const std::vector<std::pair<std::string, std::string>>& files,
                   const std::vector<std::string>& words, const std::string& outName) {
  e2e::TempDir dir;
  for (const auto& f : files) e2e::writeFile(dir.file(f.first), f.second);
  std::vector<std::string> args = {"-M", mode};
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
inline std::string console(const std::string& mode, const std::vector<std::string>& words,
                           const std::string& printed, bool succeeded) {
  std::vector<std::string> args = {"-M", mode};
  args.insert(args.end(), words.begin(), words.end());
  return e2e::preamble(args) + printed + (succeeded ? e2e::epilogue() : "");
}

}  // namespace moderun
