// The scan on BGEN files cut inside a probability block, and on a 10 MB allele, which it
// takes whole.
#include <gtest/gtest.h>

#include <string>

#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace {

constexpr uint32_t kN = 4;

bgenfix::File threeVariants(bool compressed) { return bgenfix::simpleFile(kN, 3, compressed); }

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
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1),
              "Error parsing bgen file.\nBGEN file 'x.bgen', variant 3 of 3: cut short inside the variant's "
              "probability block\n")
        << r.err;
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

// Variants are read ahead of the scan: a failure further on in the file must not be told
// before a refusal or a failure at an earlier variant, nor cost the markers before them.
TEST(BgenScanFailures, EachFailureAtItsOwnVariant) {
  const bgenfix::File f = bgenfix::simpleFile(kN, 8, true);
  // The end of variant k's zlib stream damaged.
  auto damage = [&](const bgenfix::File& g, std::size_t k) {
    std::string bytes = bgenfix::build(g);
    bytes[bgenfix::buildPrefix(g, k + 1).size() - 1] ^= 0x40;
    return bytes;
  };
  const std::string whole = bgenfix::build(f);
  bgenfix::File threeAlleles = f;
  threeAlleles.variants[1].alleles = {"A", "C", "T"};
  for (bgenfix::Sample& s : threeAlleles.variants[1].samples) s.values = {0.5, 0, 0, 0.5, 0, 0};
  bgenfix::File triploid = f;
  triploid.variants[2].samples[1] = {{0.25, 0.25, 0.25, 0.25}, 3, false};
  std::string longName = whole;
  longName.replace(bgenfix::buildPrefix(f, 5).size() + 2 + f.variants[5].snpid.size(), 2, bgenfix::le16(0xFFFF));
  const std::string summary = "BgenParser: bgen file (v1.2 layout, compressed) with 4 anonymous samples and 8 variants.\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t before;  // markers scanned before the failure
    std::string out_tail;
    std::string err;
  } cases[] = {
      {"refused alleles, damaged block", damage(threeAlleles, 1), 1,
       "Variant rs2 (chromosome 2, position 10037) in bgen file: 3 alleles; the scan needs two\n", summary},
      {"refused sample, then a cut", bgenfix::build(triploid).substr(0, bgenfix::buildPrefix(triploid, 4).size() - 5), 2,
       "Variant rs3 (chromosome 3, position 10074) in bgen file: sample 2 has ploidy 3; the scan needs unphased diploid genotypes\n",
       summary},
      {"damaged block in the middle", damage(f, 2), 2, "",
       summary + "Error parsing bgen file.\nBGEN file 'x.bgen', variant 3 of 8: the probability block does not inflate\n"},
      {"name longer than the file", longName, 5, "",
       summary + "Error parsing bgen file.\nBGEN file 'x.bgen', variant 6 of 8: cut short inside the variant's "
                 "identifying data\n"},
      {"cut at a variant boundary", whole.substr(0, bgenfix::buildPrefix(f, 5).size()), 5,
       "BGEN file 'x.bgen' ended after 5 of 8 variants\n", summary},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::TempDir dir;
    const e2e::RunResult r = scan(dir, c.bytes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    ASSERT_GE(r.out.size(), c.out_tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.out_tail.size()), c.out_tail) << r.out;
    // The markers before are written as a file holding only them gives them.
    bgenfix::File head = f;
    head.variants.resize(c.before);
    e2e::TempDir clean;
    ASSERT_EQ(scan(clean, bgenfix::build(head)).status, 0);
    EXPECT_EQ(e2e::readFile(dir.file("x.out")), e2e::readFile(clean.file("x.out")));
  }
}
