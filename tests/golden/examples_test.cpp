// The README's scans of the shipped examples/, compared byte for byte with their committed
// results (tests/golden/examples/).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

const std::string kSource = PLUVANT_SOURCE_DIR;
const std::string kExpected = kSource + "/tests/golden/examples/";

TEST(ShippedExamples, ReadmeScansGiveTheCommittedResults) {
  e2e::TempDir out;
  // The set-up command's scan, and the example with a summary file; both in the source tree,
  // as a user runs them, with the results in a fresh directory.
  const std::vector<std::vector<std::string>> runs = {
      {"-M", "gwas", "-pfile", "examples/pheno.txt", "-gfile", "examples/geno.txt", "-out",
       out.file("example.out")},
      {"-M", "gwas", "-pfile", "examples/pheno.txt", "-gfile", "examples/geno.txt", "-statistic",
       "p", "-summary", "yes", "-out", out.file("summary.out")}};
  for (const auto& words : runs) {
    const e2e::RunResult r = e2e::run(words, kSource);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
  }
  const std::string main = e2e::readFile(kExpected + "example.out");
  EXPECT_EQ(e2e::readFile(out.file("example.out")), main);
  EXPECT_EQ(e2e::readFile(out.file("summary.out")), main);
  EXPECT_EQ(e2e::readFile(out.file("summary.out.stats")), e2e::readFile(kExpected + "example.out.stats"));
}

}  // namespace
