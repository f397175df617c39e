// Cross-check with an independent BGEN writer: Debian's plink2 converts a genotype text file
// that the test writes, and the reader must give back the values plink2 was given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "tests/genfile/bgen_fixtures.h"
#include "tests/support/e2e.h"

namespace {

bool havePlink2() { return std::system("command -v plink2 > /dev/null 2>&1") == 0; }

// plink2 keeps dosages, so the triples are of the shapes it rebuilds from a dosage:
// (1 - d, d, 0) or (0, 2 - d, d - 1). An all-zero triple is a missing genotype.
const double kTriples[][3] = {{1, 0, 0},      {0.25, 0.75, 0}, {0, 0.5, 0.5},
                              {0, 0, 1},      {0.5, 0.5, 0},   {0, 0, 0},
                              {0.875, 0.125, 0}, {0, 0.375, 0.625}};
constexpr int kSamples = 6;
constexpr int kVariants = 5;

const double* triple(int variant, int sample) {
  return kTriples[(variant * 3 + sample * 5) % 8];
}

std::string genText() {
  std::string gen;
  for (int v = 0; v < kVariants; ++v) {
    gen += "1 snp" + std::to_string(v) + " rs" + std::to_string(v) + " " +
           std::to_string(1000 + 100 * v) + " A G";
    for (int i = 0; i < kSamples; ++i) {
      for (int k = 0; k < 3; ++k) gen += " " + std::to_string(triple(v, i)[k]);
    }
    gen += "\n";
  }
  return gen;
}

}  // namespace

TEST(BgenPlink2, ExportsReadBackWithinQuantisation) {
  if (!havePlink2()) GTEST_SKIP() << "plink2 is not installed (CI installs it)";
  e2e::TempDir dir;
  e2e::writeFile(dir.file("in.gen"), genText());
  std::string sample = "ID_1 ID_2 missing sex\n0 0 0 D\n";
  for (int i = 0; i < kSamples; ++i) {
    sample += "i" + std::to_string(i) + " i" + std::to_string(i) + " 0 1\n";
  }
  e2e::writeFile(dir.file("in.sample"), sample);
  struct Export {
    const char* name;
    const char* format;
    double step;  // quantisation of the file plus plink2's dosage precision
    bool named;
  };
  for (Export e : {Export{"b11", "bgen-1.1", 1.0 / 32768 + 1.0 / 16384, false},
                   Export{"b12", "bgen-1.2 bits=8", 1.0 / 255 + 1.0 / 16384, true}}) {
    SCOPED_TRACE(e.format);
    const std::string cmd = "cd " + dir.path() +
                            " && plink2 --threads 1 --memory 640 --gen in.gen ref-first"
                            " --sample in.sample --export " + e.format +
                            " ref-first --out " + e.name + " > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const bgenfix::ReadFile r = bgenfix::readAll(e2e::readFile(dir.file(std::string(e.name) + ".bgen")));
    EXPECT_EQ(r.context.number_of_samples, static_cast<uint32_t>(kSamples));
    EXPECT_EQ(r.sample_ids.empty(), !e.named);
    ASSERT_EQ(r.variants.size(), static_cast<size_t>(kVariants));
    for (int v = 0; v < kVariants; ++v) {
      const bgenfix::ReadVariant& got = r.variants[v];
      EXPECT_EQ(got.rsid, "rs" + std::to_string(v));
      EXPECT_EQ(got.position, static_cast<uint32_t>(1000 + 100 * v));
      EXPECT_EQ(got.alleles, (std::vector<std::string>{"A", "G"}));
      ASSERT_EQ(got.values.size(), static_cast<size_t>(kSamples));
      for (int i = 0; i < kSamples; ++i) {
        ASSERT_EQ(got.values[i].size(), 3u);
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(got.values[i][k], triple(v, i)[k], e.step) << "variant " << v << " sample " << i;
        }
      }
    }
  }
}

// plink2's BGEN 1.3 export compresses its blocks with zstd, which the reader does not read:
// the scan says so.
TEST(BgenPlink2, ZstdExportIsRefusedWithItsReason) {
  if (!havePlink2()) GTEST_SKIP() << "plink2 is not installed (CI installs it)";
  e2e::TempDir dir;
  e2e::writeFile(dir.file("in.gen"), genText());
  std::string sample = "ID_1 ID_2 missing sex\n0 0 0 D\n";
  for (int i = 0; i < kSamples; ++i) sample += "i" + std::to_string(i) + " i" + std::to_string(i) + " 0 1\n";
  e2e::writeFile(dir.file("in.sample"), sample);
  const std::string cmd = "cd " + dir.path() +
                          " && plink2 --threads 1 --memory 640 --gen in.gen ref-first --sample in.sample"
                          " --export bgen-1.3 ref-first --out b13 > /dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  e2e::writeFile(dir.file("p.txt"), "t 1 2 3 4 5 6\n");
  const e2e::RunResult r = e2e::run({"-M", "gwas", "-pfile", "p.txt", "-gfile", "b13.bgen", "-out", "x.out"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error parsing bgen file.\nBGEN file 'b13.bgen': zstd compression is not read\n");
  EXPECT_FALSE(e2e::fileExists(dir.file("x.out")));
}
