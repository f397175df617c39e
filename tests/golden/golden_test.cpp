// Whole scans on generated data of a few megabytes, compared with the SHA-256 of every file
// and of the console output of the same runs made before the scan was tuned for speed. Any
// change of one byte in any layout, input kind, read-buffer size or number of CPUs shows up
// here, by case.
// PLUVANT_GOLDEN_PRINT=1 prints the lines of golden.sha256 that the current binary gives.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QByteArray>

#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scan/cpu_limit.h"
#include "tests/support/e2e.h"

namespace {

using Words = std::vector<std::string>;

// Two data sets: many individuals (the high-df tables) with a few missing phenotypes and
// unusable genotypes, and few individuals (the low-df tables) with many of both and some
// markers without variation (undefined results); and one where every genotype is usable, so
// that consecutive markers use the same individuals.
const char* const kLarge = "500 600 6 p.txt g.txt 7 --missing-pheno=0.1 --unusable=0.03"
                           " --gzip=g.txt.gz --bgen8=g8.bgen --bgen16=g16.bgen";
const char* const kSmall = "40 300 3 sp.txt sg.txt 11 --missing-pheno=0.25 --unusable=0.1"
                           " --monomorphic=0.05 --gzip=sg.txt.gz --bgen8=sg8.bgen";
const char* const kUsable = "300 200 5 up.txt ug.txt 5 --missing-pheno=0.05 --bgen8=ug8.bgen";

struct Case {
  const char* name;
  const char* pheno;
  const char* geno;
  Words options;
};

const Case kCases[] = {
    {"text_p", "p.txt", "g.txt", {}},
    {"text_p_summary_info_info2", "p.txt", "g.txt",
     {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"text_r2_summary_info", "p.txt", "g.txt",
     {"-statistic", "r2", "-summary", "yes", "-info", "yes"}},
    {"text_t_summary_info2", "p.txt", "g.txt",
     {"-statistic", "t", "-summary", "yes", "-info2", "yes"}},
    {"text_statsonly", "p.txt", "g.txt", {"-statsonly", "yes"}},
    {"text_hzyg_summary_info", "p.txt", "g.txt",
     {"-hzyg-effects", "yes", "-summary", "yes", "-info", "yes"}},
    {"text_limits_progress", "p.txt", "g.txt",
     {"-slope", "0.05", "-statlimit", "0.2", "-selimit", "0.09", "-maclimit", "20", "-summary",
      "yes", "-show-progress", "7"}},
    {"text_t_limit", "p.txt", "g.txt", {"-statistic", "t", "-statlimit", "1.5", "-summary", "yes"}},
    {"text_r2_limit", "p.txt", "g.txt", {"-statistic", "r2", "-statlimit", "0.004"}},
    {"text_buffer1_all", "p.txt", "g.txt",
     {"-buffer", "1", "-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"gzip_p_all", "p.txt", "g.txt.gz", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"gzip_buffer1_statsonly", "p.txt", "g.txt.gz", {"-buffer", "1", "-statsonly", "yes"}},
    {"gzip_r2_hzyg", "p.txt", "g.txt.gz", {"-statistic", "r2", "-hzyg-effects", "yes"}},
    {"bgen8_p_all", "p.txt", "g8.bgen", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"bgen8_t_hzyg", "p.txt", "g8.bgen", {"-statistic", "t", "-hzyg-effects", "yes"}},
    {"bgen8_statsonly", "p.txt", "g8.bgen", {"-statsonly", "yes"}},
    {"bgen16_p_all", "p.txt", "g16.bgen", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"bgen16_r2_summary_info2", "p.txt", "g16.bgen",
     {"-statistic", "r2", "-summary", "yes", "-info2", "yes"}},
    {"bgen16_statsonly", "p.txt", "g16.bgen", {"-statsonly", "yes"}},
    {"small_text_p_all", "sp.txt", "sg.txt", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"small_text_t_summary", "sp.txt", "sg.txt", {"-statistic", "t", "-summary", "yes"}},
    {"small_text_r2_hzyg", "sp.txt", "sg.txt",
     {"-statistic", "r2", "-hzyg-effects", "yes", "-info", "yes"}},
    {"small_gzip_buffer1_all", "sp.txt", "sg.txt.gz",
     {"-buffer", "1", "-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"small_bgen8_p_all", "sp.txt", "sg8.bgen", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"small_statsonly", "sp.txt", "sg.txt", {"-statsonly", "yes"}},
    {"usable_text_p_all", "up.txt", "ug.txt", {"-summary", "yes", "-info", "yes", "-info2", "yes"}},
    {"usable_text_t", "up.txt", "ug.txt", {"-statistic", "t"}},
    {"usable_bgen8_r2_summary", "up.txt", "ug8.bgen", {"-statistic", "r2", "-summary", "yes"}},
    // Limits that drop some traits before R2, on markers that use the same individuals.
    {"usable_text_limits", "up.txt", "ug.txt",
     {"-slope", "0.1", "-statlimit", "0.3", "-summary", "yes"}},
    {"usable_text_r2_limits_info2", "up.txt", "ug.txt",
     {"-statistic", "r2", "-maclimit", "100", "-slope", "0.05", "-summary", "yes", "-info2",
      "yes"}},
    {"usable_bgen8_t_limits_info", "up.txt", "ug8.bgen",
     {"-statistic", "t", "-slope", "0.08", "-info", "yes", "-info2", "yes", "-summary", "yes"}},
};

std::string sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<int>(bytes.size())),
                                  QCryptographicHash::Sha256)
      .toHex()
      .toStdString();
}

// "case file sum" lines.
std::map<std::string, std::string> loadSums() {
  std::map<std::string, std::string> sums;
  std::istringstream in(e2e::readFile(GOLDEN_SUMS));
  std::string name, file, sum;
  while (in >> name >> file >> sum) sums[name + " " + file] = sum;
  return sums;
}

// One result of one case: its file checksums, compared with the list.
void expectCase(const Case& c, const e2e::TempDir& data,
                const std::map<std::string, std::string>& sums) {
  e2e::TempDir out;
  Words words = {"-M", "gwas", "-pfile", data.file(c.pheno), "-gfile", data.file(c.geno),
                 "-out", "out"};
  words.insert(words.end(), c.options.begin(), c.options.end());
  const e2e::RunResult r = e2e::run(words, out.path());
  ASSERT_EQ(r.status, 0) << c.name << "\n" << r.out << r.err;

  // Console lines name the data directory, which is new in every run.
  std::string console = e2e::maskTimes(r.out) + "\n-- stderr --\n" + r.err;
  for (size_t at; (at = console.find(data.path())) != std::string::npos;)
    console.replace(at, data.path().size(), "DATA");

  std::vector<std::pair<std::string, std::string>> got = {
      {"console", sha256(console)}, {"main", sha256(e2e::readFile(out.file("out")))}};
  if (e2e::fileExists(out.file("out.stats")))
    got.push_back({"stats", sha256(e2e::readFile(out.file("out.stats")))});

  if (std::getenv("PLUVANT_GOLDEN_PRINT"))
    for (const auto& g : got) std::cout << c.name << " " << g.first << " " << g.second << "\n";
  size_t expected = 0;
  for (const auto& kv : sums) expected += kv.first.rfind(std::string(c.name) + " ", 0) == 0;
  EXPECT_EQ(got.size(), expected) << c.name << ": a result file appeared or went missing";
  for (const auto& g : got) {
    const auto want = sums.find(std::string(c.name) + " " + g.first);
    EXPECT_TRUE(want != sums.end() && want->second == g.second)
        << c.name << ": " << g.first << " differs (now " << g.second << ")";
  }
}

// Every case on `cpus` CPUs (0: all the test may use). One test per CPU count, so that the
// data is written once for all its cases.
void expectAllCases(int cpus) {
  e2e::TempDir data;
  for (const char* set : {kLarge, kSmall, kUsable}) {
    const std::string command = "cd '" + data.path() + "' && '" MAKE_SCAN_DATA_BIN "' " + set;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  const std::map<std::string, std::string> sums = loadSums();
  if (!std::getenv("PLUVANT_GOLDEN_PRINT")) {
    ASSERT_FALSE(sums.empty()) << GOLDEN_SUMS;
  }
  CpuLimit limit(cpus);
  for (const Case& c : kCases) expectCase(c, data, sums);
}

TEST(Golden, ScanOutputBytesUnchanged) { expectAllCases(0); }

// The scan's worker threads follow the CPUs the process may run on: none on one CPU.
TEST(Golden, Slow_ScanOutputBytesUnchangedOnOneCpu) { expectAllCases(1); }
TEST(Golden, Slow_ScanOutputBytesUnchangedOnTwoCpus) { expectAllCases(2); }

}  // namespace
