// The scan on BGEN files cut inside a probability block, and on a 10 MB allele, which it
// takes whole.
#include <gtest/gtest.h>

#include <string>

#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace {

constexpr uint32_t kN = 4;

bgenfix::File threeVariants(bool compressed) {
  bgenfix::File f;
  f.layout = 2;
  f.compressed = compressed;
  f.bits = 8;
  f.number_of_samples = kN;
  for (int v = 0; v < 3; ++v) {
    f.variants.push_back(bgenfix::simpleVariant(kN, v));
    f.variants.back().rsid = "rs" + std::to_string(v + 1);
  }
  return f;
}

e2e::RunResult scan(const e2e::TempDir& dir, const std::string& bytes) {
  e2e::writeFile(dir.file("p.txt"), "t 1 2 3 4\n");
  bgenfix::writeBytes(dir.file("x.bgen"), bytes);
  return e2e::run({"-M", "gwas", "-pfile", "p.txt", "-gfile", "x.bgen", "-out", "x.out"}, dir.path());
}

}  // namespace

TEST(BgenScanFailures, FileCutInsideABlock) {
  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed ? "compressed" : "uncompressed");
    const bgenfix::File f = threeVariants(compressed);
    const std::string whole = bgenfix::build(f);
    // Cut inside the last variant's block: a few bytes before the end of the file.
    const std::string last = bgenfix::probabilityBlock(f, f.variants[2]);
    const std::string cut = whole.substr(0, whole.size() - last.size() / 2);
    e2e::TempDir dir;
    const e2e::RunResult r = scan(dir, cut);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), "Error parsing bgen file.\n") << r.err;
    const std::string out = e2e::readFile(dir.file("x.out"));
    EXPECT_NE(out.find("rs2\t"), std::string::npos) << out;
    EXPECT_EQ(out.find("rs3\t"), std::string::npos) << out;
  }
}

TEST(BgenScanFailures, TenMegabyteAllele) {
  bgenfix::File f = threeVariants(true);
  f.variants[1].alleles[0] = std::string(10000000, 'A');
  e2e::TempDir dir;
  const e2e::RunResult r = scan(dir, bgenfix::build(f));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(e2e::readFile(dir.file("x.out")).find("\nrs2\t2\t10037\t" + f.variants[1].alleles[0] + "\t"),
            std::string::npos);
}
