// End-to-end runs of the scan's result files: one table per layout, against values worked out
// independently of the scan's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/results.h"
#include "tests/support/e2e.h"

namespace {

using Words = std::vector<std::string>;

// Two traits (ph2 misses individual 1) and five markers: the worked example; a "---"
// chromosome; two unusable genotypes, leaving two individuals; no usable genotype; and equal
// dosages that carry no information (info score -1).
const char* const kPheno = "ph1 1 2 3 5\nph2 2 NA 1 4\n";
// Each row is chromosome, id, position and two alleles, then three values per individual for the
// four individuals, which makes twelve numbers. rs1's triples give one AA, two AB and one BB, as
// in the stats-only row's 1.000000 2.000000 1.000000. An all-zero triple is an unusable genotype.
// rs3 keeps individuals 3 and 4. rs4 keeps none and is absent from every regression layout, while
// the stats-only row still lists it.
const char* const kGeno =
    "1 rs1 100 A G 1 0 0 0 1 0 0 1 0 0 0 1\n"
    "--- rs2 200 C T 0 0 1 0 0 1 0 1 0 1 0 0\n"
    "2 rs3 300 A C 0 0 0 0 0 0 0 1 0 0 0 1\n"
    "2 rs4 400 G T 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "X rs5 500 A T 0.5 0 0.5 0.5 0 0.5 0.5 0 0.5 0.5 0 0.5\n";

struct Layout {
  // Label added to the SCOPED_TRACE, so a failure names the layout and the genotype file.
  const char* what;
  // Appended after -pfile and -gfile. There is no -out, so the result files are p.txt.out and
  // p.txt.out.stats next to the phenotype file.
  Words options;
  std::string header;         // main-output header
  std::string summaryHeader;  // empty: no summary file
  std::string main;     // rows after the header
  std::string summary;  // rows after the header; no summary file when "-summary" is not given
};

// Each TEST_F gets a fresh temporary directory, filled by SetUp with the same phenotypes and
// genotypes.
class ScanResults : public ::testing::Test {
 protected:
  e2e::TempDir dir;

  void SetUp() override {
    e2e::writeFile(dir.file("p.txt"), kPheno);
    e2e::writeFile(dir.file("g.txt"), kGeno);
    // The same genotype text gzipped, so one expected table checks both readers.
    e2e::writeGzip(dir.file("g.txt.gz"), kGeno);
  }

  // Runs in the fixture's directory with relative file names; the caller's options follow the
  // input files.
  e2e::RunResult scan(const std::string& geno, const Words& options) {
    Words words = {"-M", "gwas", "-pfile", "p.txt", "-gfile", geno};
    words.insert(words.end(), options.begin(), options.end());
    return e2e::run(words, dir.path());
  }

  // Runs the layout on plain and on gzip genotype text; both must give the same files.
  void expectLayout(const Layout& c) {
    // Both files must give identical bytes, so one Layout serves both.
    for (const std::string geno : {"g.txt", "g.txt.gz"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + geno);
      const e2e::RunResult r = scan(geno, c.options);
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      // The whole file is compared, header plus rows.
      EXPECT_EQ(e2e::readFile(dir.file("p.txt.out")), c.header + c.main);
      // An empty summaryHeader means the stats file must not exist at all.
      if (c.summaryHeader.empty())
        EXPECT_FALSE(e2e::fileExists(dir.file("p.txt.out.stats")));
      else
        EXPECT_EQ(e2e::readFile(dir.file("p.txt.out.stats")), c.summaryHeader + c.summary);
      // Deleted after each run, so the next run or layout cannot pass on a file left by an earlier
      // one. This matters most for the check that no stats file was written.
      std::remove(dir.file("p.txt.out").c_str());
      std::remove(dir.file("p.txt.out.stats").c_str());
    }
  }
};

// For ph1 on rs1 the dosages are 0, 1, 1, 2 against 1, 2, 3, 5. That gives Sxy 4, Sxx 2 and slope
// 2. The residual sum 0.75 over 2 df gives SE sqrt(0.1875) = 0.433013, and 1 - 0.75/8.75 gives R2
// 9.143e-01. The t is 2/0.433013 = 4.618802. mainHeader's first argument follows the statistic
// used: 0 for R2, 1 for T, 2 for P.
TEST_F(ScanResults, RegressionLayouts) {
  // Each main row has two groups of five counts: the marker's, and those among individuals that
  // have the trait. rs1's ph2 row drops individual 2 (AB), giving 1, 1, 1. In rs3's ph2 row the
  // unusable count is 1, since individual 2 is already out for its missing phenotype. rs5's equal
  // dosages give NA for every statistic. In regression rows the "---" chromosome prints as NA. rs3
  // has two points, so its R2 is 1 and its SE, t and P are NA. It therefore appears in the R2
  // summary but not the T or P ones. Summary rows carry the slope's size: rs2's -1.727273 shows as
  // 1.727273. rs3's summary row pairs ph2 (slope 3) first and ph1 (slope 2) second, both at R2 1,
  // so the two pairs can name different traits. Under the 0.01 P limit only the ph1 rows pass, and
  // the summary's trait count drops from 2 to 1.
  const std::vector<Layout> cases = {
      {"R2 with summary", {"-statistic", "r2", "-summary", "yes"}, mainHeader(0, false, false),
       summaryHeader(0),
       "rs1\t1\t100\tA\tG\tph1\t4\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t2.000000\t1.000000\t0\t4.000000\t2.000000\t9.143e-01\n"
       "rs1\t1\t100\tA\tG\tph2\t3\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t1.000000\t4.286e-01\n"
       "rs2\tNA\t200\tC\tT\tph1\t4\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t2.000000\t0\t3.000000\t-1.727273\t9.377e-01\n"
       "rs2\tNA\t200\tC\tT\tph2\t3\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t-1.000000\t4.286e-01\n"
       "rs3\t2\t300\tA\tC\tph1\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t2\t1.000000\t2.000000\t1.000e+00\n"
       "rs3\t2\t300\tA\tC\tph2\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t1\t1.000000\t3.000000\t1.000e+00\n"
       "rs5\tX\t500\tA\tT\tph1\t4\t2.000000\t0.000000\t2.000000\t0\t4.000000\t2.000000\t0.000000\t2.000000\t0\t4.000000\tNA\tNA\n"
       "rs5\tX\t500\tA\tT\tph2\t3\t2.000000\t0.000000\t2.000000\t0\t4.000000\t1.500000\t0.000000\t1.500000\t0\t3.000000\tNA\tNA\n",
       "1\t100\tA\tG\trs1\t1\t2\tph1\t2.000000\t9.14e-01\tph1\t2.000000\t9.14e-01\n"
       "NA\t200\tC\tT\trs2\t2\t2\tph1\t1.727273\t9.38e-01\tph1\t1.727273\t9.38e-01\n"
       "2\t300\tA\tC\trs3\t3\t2\tph2\t3.000000\t1.00e+00\tph1\t2.000000\t1.00e+00\n"},
      {"T with Info_all and summary", {"-statistic", "t", "-info", "yes", "-summary", "yes"},
       mainHeader(1, true, false), summaryHeader(1),
       "rs1\t1\t100\tA\tG\tph1\t4\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t2.000000\t1.000000\t0\t4.000000\t2.000000\t0.433013\t9.143e-01\t4.618802\t1.000000\n"
       "rs1\t1\t100\tA\tG\tph2\t3\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t1.000000\t1.154701\t4.286e-01\t0.866025\t1.000000\n"
       "rs2\tNA\t200\tC\tT\tph1\t4\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t2.000000\t0\t3.000000\t-1.727273\t0.314918\t9.377e-01\t5.484828\t1.000000\n"
       "rs2\tNA\t200\tC\tT\tph2\t3\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t-1.000000\t1.154701\t4.286e-01\t0.866025\t1.000000\n"
       "rs3\t2\t300\tA\tC\tph1\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t2\t1.000000\t2.000000\tNA\t1.000e+00\tNA\t1.000000\n"
       "rs3\t2\t300\tA\tC\tph2\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t1\t1.000000\t3.000000\tNA\t1.000e+00\tNA\t1.000000\n"
       "rs5\tX\t500\tA\tT\tph1\t4\t2.000000\t0.000000\t2.000000\t0\t4.000000\t2.000000\t0.000000\t2.000000\t0\t4.000000\tNA\tNA\tNA\tNA\t1\n"
       "rs5\tX\t500\tA\tT\tph2\t3\t2.000000\t0.000000\t2.000000\t0\t4.000000\t1.500000\t0.000000\t1.500000\t0\t3.000000\tNA\tNA\tNA\tNA\t1\n",
       "1\t100\tA\tG\trs1\t1\t2\tph1\t2.000000\t4.62e+00\tph1\t2.000000\t4.62e+00\n"
       "NA\t200\tC\tT\trs2\t2\t2\tph1\t1.727273\t5.48e+00\tph1\t1.727273\t5.48e+00\n"},
      {"P with Info_pheno and summary", {"-info2", "yes", "-summary", "yes"},
       mainHeader(2, false, true), summaryHeader(2),
       "rs1\t1\t100\tA\tG\tph1\t4\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t2.000000\t1.000000\t0\t4.000000\t2.000000\t0.433013\t9.143e-01\t4.618802\t9.54e-04\t1.000000\n"
       "rs1\t1\t100\tA\tG\tph2\t3\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t1.000000\t1.154701\t4.286e-01\t0.866025\t4.07e-01\t1.000000\n"
       "rs2\tNA\t200\tC\tT\tph1\t4\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t2.000000\t0\t3.000000\t-1.727273\t0.314918\t9.377e-01\t5.484828\t2.69e-04\t1.000000\n"
       "rs2\tNA\t200\tC\tT\tph2\t3\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t-1.000000\t1.154701\t4.286e-01\t0.866025\t4.07e-01\t1.000000\n"
       "rs3\t2\t300\tA\tC\tph1\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t2\t1.000000\t2.000000\tNA\t1.000e+00\tNA\tNA\t1.000000\n"
       "rs3\t2\t300\tA\tC\tph2\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t1\t1.000000\t3.000000\tNA\t1.000e+00\tNA\tNA\t1.000000\n"
       "rs5\tX\t500\tA\tT\tph1\t4\t2.000000\t0.000000\t2.000000\t0\t4.000000\t2.000000\t0.000000\t2.000000\t0\t4.000000\tNA\tNA\tNA\tNA\tNA\t1\n"
       "rs5\tX\t500\tA\tT\tph2\t3\t2.000000\t0.000000\t2.000000\t0\t4.000000\t1.500000\t0.000000\t1.500000\t0\t3.000000\tNA\tNA\tNA\tNA\tNA\t1\n",
       "1\t100\tA\tG\trs1\t1\t2\tph1\t2.000000\t9.54e-04\tph1\t2.000000\t9.54e-04\n"
       "NA\t200\tC\tT\trs2\t2\t2\tph1\t1.727273\t2.69e-04\tph1\t1.727273\t2.69e-04\n"},
      {"P with both info columns", {"-info", "yes", "-info2", "yes"}, mainHeader(2, true, true),
       "",
       "rs1\t1\t100\tA\tG\tph1\t4\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t2.000000\t1.000000\t0\t4.000000\t2.000000\t0.433013\t9.143e-01\t4.618802\t9.54e-04\t1.000000\t1.000000\n"
       "rs1\t1\t100\tA\tG\tph2\t3\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t1.000000\t1.154701\t4.286e-01\t0.866025\t4.07e-01\t1.000000\t1.000000\n"
       "rs2\tNA\t200\tC\tT\tph1\t4\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t2.000000\t0\t3.000000\t-1.727273\t0.314918\t9.377e-01\t5.484828\t2.69e-04\t1.000000\t1.000000\n"
       "rs2\tNA\t200\tC\tT\tph2\t3\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t1.000000\t0\t3.000000\t-1.000000\t1.154701\t4.286e-01\t0.866025\t4.07e-01\t1.000000\t1.000000\n"
       "rs3\t2\t300\tA\tC\tph1\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t2\t1.000000\t2.000000\tNA\t1.000e+00\tNA\tNA\t1.000000\t1.000000\n"
       "rs3\t2\t300\tA\tC\tph2\t2\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.000000\t1.000000\t1.000000\t1\t1.000000\t3.000000\tNA\t1.000e+00\tNA\tNA\t1.000000\t1.000000\n"
       "rs5\tX\t500\tA\tT\tph1\t4\t2.000000\t0.000000\t2.000000\t0\t4.000000\t2.000000\t0.000000\t2.000000\t0\t4.000000\tNA\tNA\tNA\tNA\tNA\t1\t1\n"
       "rs5\tX\t500\tA\tT\tph2\t3\t2.000000\t0.000000\t2.000000\t0\t4.000000\t1.500000\t0.000000\t1.500000\t0\t3.000000\tNA\tNA\tNA\tNA\tNA\t1\t1\n",
       ""},
      // Rows without a P (no t statistic) fail every P limit below 1.
      {"P limit with summary", {"-statlimit", "0.01", "-summary", "yes"},
       mainHeader(2, false, false), summaryHeader(2),
       "rs1\t1\t100\tA\tG\tph1\t4\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t2.000000\t1.000000\t0\t4.000000\t2.000000\t0.433013\t9.143e-01\t4.618802\t9.54e-04\n"
       "rs2\tNA\t200\tC\tT\tph1\t4\t1.000000\t1.000000\t2.000000\t0\t3.000000\t1.000000\t1.000000\t2.000000\t0\t3.000000\t-1.727273\t0.314918\t9.377e-01\t5.484828\t2.69e-04\n",
       "1\t100\tA\tG\trs1\t1\t1\tph1\t2.000000\t9.54e-04\tph1\t2.000000\t9.54e-04\n"
       "NA\t200\tC\tT\trs2\t2\t1\tph1\t1.727273\t2.69e-04\tph1\t1.727273\t2.69e-04\n"},
  };
  for (const Layout& c : cases) expectLayout(c);
}

// The chromosome "---" is written as given here, unlike the NA of the regression rows. rs4's four
// unusable genotypes leave an NA where the other markers have a value.
TEST_F(ScanResults, StatsOnlyLayout) {
  // "-info2" and "-summary" change nothing in a stats-only run.
  const Layout c = {"stats only", {"-statsonly", "yes", "-info2", "yes", "-summary", "yes"},
                    statsOnlyHeader(), "",
       "rs1\t1\t100\tA\tG\t1.000000\t2.000000\t1.000000\t0\t4.000000\t0.500000\t1.000000\n"
       "rs2\t---\t200\tC\tT\t1.000000\t1.000000\t2.000000\t0\t3.000000\t0.375000\t1.000000\n"
       "rs3\t2\t300\tA\tC\t0.000000\t1.000000\t1.000000\t2\t1.000000\t0.250000\t1.000000\n"
       "rs4\t2\t400\tG\tT\t0.000000\t0.000000\t0.000000\t4\t0.000000\tNA\t1\n"
       "rs5\tX\t500\tA\tT\t2.000000\t0.000000\t2.000000\t0\t4.000000\t0.500000\t-1.000000\n",
                    ""};
  expectLayout(c);
}

// Two individuals whose dosages are equal but for the rounding of the genotype values to
// float have no slope (once 0.924 + 2 x 0.038 against 1 gave Slope 16777216 and R2 1); a
// difference of 0.001 keeps its slope.
TEST_F(ScanResults, DosagesEqualUpToFloatRoundingAreFlat) {
  // One single-marker case: the genotype triples of the two individuals, and whether the row must
  // have no slope.
  struct Case {
    const char* genotypes;
    bool flat;
  };
  // The dosages AB + 2·BB come to 1.0 and 1.0 in each flat case: 0.924 + 0.076, 0.8 + 0.2, 0.334 +
  // 0.666 against 0.998 + 0.002, and 0.1 against 0.1. The last case is 1 against 0.999 + 0.002 =
  // 1.001.
  const Case cases[] = {{"0.038 0.924 0.038 0 1 0", true},
                        {"0.1 0.8 0.1 0 1 0", true},
                        {"0.333 0.334 0.333 0.001 0.998 0.001", true},
                        {"0.9 0.1 0 0.95 0 0.05", true},
                        {"0 1 0 0 0.999 0.001", false}};
  // Two individuals with trait values 0 and 1, so any difference in dosage gives a slope.
  e2e::writeFile(dir.file("p2.txt"), "trait1 0 1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.genotypes);
    e2e::writeFile(dir.file("g2.txt"), std::string("1 rs1 100 A G ") + c.genotypes + "\n");
    const e2e::RunResult r =
        e2e::run({"-M", "gwas", "-pfile", "p2.txt", "-gfile", "g2.txt", "-out", "o2.txt"}, dir.path());
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string out = e2e::readFile(dir.file("o2.txt"));
    // In the default P layout a row without a slope ends in five NA fields: slope, SE, R2, t and
    // P.
    const std::string tail = "\tNA\tNA\tNA\tNA\tNA\n";
    // The size test keeps compare's start position inside the string.
    const bool noSlope = out.size() > tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0;
    EXPECT_EQ(noSlope, c.flat) << out;
  }
}

// Progress lines count analysed markers (rs4 falls below "-maclimit" 1) and show the marker's
// ordinal in the genotype file.
TEST_F(ScanResults, ProgressLines) {
  struct Case {
    const char* step;
    std::string lines;
  };
  // Analysed markers are rs1, rs2, rs3 and rs5. Step 2 prints the 2nd and 4th of them, which are
  // file ordinals 2 and 5. Step -1 prints every one, and 0 prints none.
  for (const Case& c : {Case{"2", "marker 2\nmarker 5\n"},
                        Case{"-1", "marker 1\nmarker 2\nmarker 3\nmarker 5\n"},
                        Case{"0", ""}}) {
    SCOPED_TRACE(c.step);
    const Words words = {"-M", "gwas", "-pfile", "p.txt", "-gfile", "g.txt", "-statistic", "r2",
                         "-maclimit", "1", "-show-progress", c.step};
    const e2e::RunResult r = e2e::run(words, dir.path());
    EXPECT_EQ(r.status, 0);
    // The whole console text is compared with timings masked. "Data for 4 individuals" is the
    // count of values per trait in p.txt.
    EXPECT_EQ(e2e::maskTimes(r.out),
              e2e::preamble(words) +
                  "Info score not computed\nInfo2 score not computed\n"
                  "Main statistic = R2, SE not calculated\nSlope limit = 0.000e+00\n"
                  "Stat limit = 0.000e+00\nMAC limit = 1.000e+00\n"
                  "Data for 4 individuals\n100 MB of read buffer allocated\n"
                  "Phenotypes from p.txt\nGenotypes from g.txt\nMain output is p.txt.out\n" +
                  c.lines + e2e::epilogue());
    EXPECT_EQ(r.err, "");
    // The next step's run writes the same output name, so it starts without the old file.
    std::remove(dir.file("p.txt.out").c_str());
  }
}

}  // namespace
