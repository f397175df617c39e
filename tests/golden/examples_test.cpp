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

// The manual's way to split a large study: pieces of the genotype file scanned apart and
// joined with the header once give the whole scan's bytes.
TEST(ShippedExamples, PiecesScannedApartJoinToTheWholeScan) {
  e2e::TempDir out;
  ASSERT_EQ(e2e::run({"-M", "fragmentrows", "-file", "examples/geno.txt", "-fragmentsize", "2", "-style",
                      "append", "-out", out.file("chunk")},
                     kSource)
                .status,
            0);
  std::string joined;
  for (int i = 1; i <= 3; ++i) {
    const std::string piece = out.file("chunk_" + std::to_string(i));
    const e2e::RunResult r =
        e2e::run({"-M", "gwas", "-pfile", "examples/pheno.txt", "-gfile", piece, "-out", piece + ".out"}, kSource);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string rows = e2e::readFile(piece + ".out");
    joined += i == 1 ? rows : rows.substr(rows.find('\n') + 1);
  }
  EXPECT_EQ(joined, e2e::readFile(kExpected + "example.out"));
}

}  // namespace
