// End-to-end: files as common tools write them (byte-order marks, exponent-form
// probabilities, long contig names, NaN words) give the results of their plain equivalents,
// or a message naming the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"

namespace {

using Words = std::vector<std::string>;

// UTF-8 byte-order mark, placed before a file's first line.
const std::string kBom = "\xEF\xBB\xBF";
// Five individuals, so each genotype line in kOxford and kFixed carries fifteen values, three per
// individual.
const char* const kPheno = "bmi 21.5 30.25 NA 25 19\nldl 3.1 2.4 4.4 NA 3.9\n";
// Oxford-style lines as exporters write them, with GRCh38 contig names, and the same data
// in fixed form.
const char* const kOxford =
    "chrUn_KI270742v1 rs1 10177 A AC 1e-05 2.5E-4 9.99e-01 0 1 0 1.000000e+00 0 0 2.5e-1 5e-1 2.5e-01 0 0 1\n"
    "chr1_KI270706v1_random rs2 10352 T TA 0 1.0e-3 9.89e-1 9.9e-1 1e-2 0 1e0 0 0 0 1 0 1.25e-01 8.75E-01 0\n"
    "chr22_KI270739v1_random 22:16050075:A:G 16050075 A G 3.33e-1 3.33e-1 3.33e-1 1 0 0 0 1 0 0 0 1 5e-1 5e-1 0\n";
// The kOxford numbers written in fixed notation, used as the reference whose output every case
// must reproduce.
const char* const kFixed =
    "chrUn_KI270742v1 rs1 10177 A AC 0.00001 0.00025 0.999 0 1 0 1.000000 0 0 0.25 0.5 0.25 0 0 1\n"
    "chr1_KI270706v1_random rs2 10352 T TA 0 0.001 0.989 0.99 0.01 0 1 0 0 0 1 0 0.125 0.875 0\n"
    "chr22_KI270739v1_random 22:16050075:A:G 16050075 A G 0.333 0.333 0.333 1 0 0 0 1 0 0 0 1 0.5 0.5 0\n";

class CommonFiles : public ::testing::Test {
 protected:
  e2e::TempDir dir;
  // Runs the scan and returns its status; out and out.stats are read into result.
  int scan(const std::string& pheno, const std::string& geno, const std::string& out, const Words& extra,
           std::string* result, std::string* console = nullptr) {
    // -summary and -info are on, so the stats file is compared as well as the main results.
    Words words = {"-M", "gwas", "-pfile", pheno, "-gfile", geno, "-out", out, "-summary", "yes", "-info", "yes"};
    words.insert(words.end(), extra.begin(), extra.end());
    const e2e::RunResult r = e2e::run(words, dir.path());
    if (console) *console = r.out;
    *result = e2e::fileExists(dir.file(out)) ? e2e::readFile(dir.file(out)) + "--\n" + e2e::readFile(dir.file(out + ".stats")) : "";
    return r.status;
  }
};

TEST_F(CommonFiles, GiveTheResultsOfTheirPlainEquivalents) {
  // Each case pairs input written as tools write it with a reference pair. In the CRLF case the
  // reference has 0 0 for 1e-05 and 2.5E-4, because values keep only their first characters:
  // 0.00001 and 0.00025 both read as 0.
  struct Case {
    const char* name;
    std::string pheno, geno;
    Words options;
    std::string referencePheno, referenceGeno;
  } cases[] = {
      {"byte-order marks", kBom + kPheno, kBom + kFixed, {}, kPheno, kFixed},
      {"exponent form and long contig names", kPheno, kOxford, {}, kPheno, kFixed},
      {"exponent form, CRLF and a byte-order mark", kPheno,
       kBom + std::string("chrUn_KI270742v1 rs1 10177 A AC 1e-05 2.5E-4 9.99e-01 0 1 0 1 0 0 0 1 0 0 0 1\r\n"),
       {}, kPheno, "chrUn_KI270742v1 rs1 10177 A AC 0 0 0.999 0 1 0 1 0 0 0 1 0 0 0 1\n"},
      {"NaN as the missing word", "bmi 21.5 30.25 NaN 25 19\nldl 3.1 2.4 4.4 NaN 3.9\n", kFixed,
       {"-missing", "NaN"}, kPheno, kFixed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::writeFile(dir.file("ref.pheno"), c.referencePheno);
    e2e::writeFile(dir.file("ref.gen"), c.referenceGeno);
    std::string reference;
    // The reference must scan cleanly and produce a bmi row, or comparing against it would prove
    // nothing.
    ASSERT_EQ(scan("ref.pheno", "ref.gen", "ref.out", {}, &reference), 0);
    ASSERT_NE(reference.find("\tbmi\t"), std::string::npos);
    e2e::writeFile(dir.file("p.txt"), c.pheno);
    e2e::writeFile(dir.file("g.gen"), c.geno);
    // The same text gzipped must give the same result as the plain file.
    e2e::writeGzip(dir.file("g.gen.gz"), c.geno);
    for (const char* geno : {"g.gen", "g.gen.gz"}) {
      SCOPED_TRACE(geno);
      std::string result;
      EXPECT_EQ(scan("p.txt", geno, "case.out", c.options, &result), 0);
      EXPECT_EQ(result, reference);
    }
  }
  // Each exponent value was read by value: no genotype of the first marker is unusable.
  std::string result;
  e2e::writeFile(dir.file("p.txt"), kPheno);
  e2e::writeFile(dir.file("g.gen"), kOxford);
  ASSERT_EQ(scan("p.txt", "g.gen", "o.out", {}, &result), 0);
  EXPECT_NE(result.find("chrUn_KI270742v1\t10177\tA\tAC\tbmi\t4\t1.250000\t1.500000\t2.249000\t0\t"), std::string::npos)
      << result;
}

// strtod would accept these words, but a phenotype must be a finite number; individuals are
// counted from 1, so "21.5 NaN" names individual 2.
TEST_F(CommonFiles, NaNAndInfinityPhenotypesAreRefused) {
  e2e::writeFile(dir.file("g.gen"), kFixed);
  struct Case {
    std::string pheno;
    const char* error;
  } cases[] = {
      {"bmi 21.5 NaN NA 25 19\n", "line 1: trait bmi, individual 2: 'NaN' is not a number"},
      {"bmi 21.5 1 NA 25 19\nldl 3.1 2.4 -Infinity NA 3.9\n", "line 2: trait ldl, individual 3: '-Infinity' is not a number"},
      {"bmi 21.5 1 NA 25 inf\n", "line 1: trait bmi, individual 5: 'inf' is not a number"},
  };
  for (const Case& c : cases) {
    e2e::writeFile(dir.file("p.txt"), c.pheno);
    std::string result, console;
    EXPECT_EQ(scan("p.txt", "g.gen", "n.out", {}, &result, &console), 1);
    const std::string line = std::string("Error in phenotype file p.txt, ") + c.error + "\n";
    // The expected line is compared with the console tail; std::min keeps substr in range if the
    // console is shorter than that line.
    EXPECT_EQ(console.substr(console.size() - std::min(console.size(), line.size())), line) << console;
    EXPECT_EQ(result, "");  // refused before any output was opened
  }
}

}  // namespace
