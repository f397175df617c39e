// Table-driven end-to-end cases for the utility modes: each case writes its input files into
// a fresh directory, runs pluvant there and compares console, status and files byte for byte.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/e2e.h"

struct ModeCase {
  std::string name;
  std::map<std::string, std::string> files;  // written before the run, names relative
  std::vector<std::string> options;           // the words after "-M <mode>"
  int status;
  std::string console;  // what the mode prints; preamble (and, on success, epilogue) added
  std::map<std::string, std::optional<std::string>> expect;  // nullopt: the file must not exist
};

inline void runModeCase(const std::string& mode, const ModeCase& c) {
  SCOPED_TRACE(c.name);
  e2e::TempDir dir;
  for (const auto& f : c.files) e2e::writeFile(dir.file(f.first), f.second);
  std::vector<std::string> words = {"-M", mode};
  words.insert(words.end(), c.options.begin(), c.options.end());
  const e2e::RunResult r = e2e::run(words, dir.path());
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(e2e::maskTimes(r.out), e2e::preamble(words) + c.console + (c.status == 0 ? e2e::epilogue() : ""));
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
