// The per-marker step and the per-trait regression writing into real result files.
#include <gtest/gtest.h>

#include "scan/results.h"
#include "tests/scan/analysis_fixture.h"

namespace {

using analysis_test::clearTables;
using analysis_test::Genotype;
using analysis_test::NA;
using analysis_test::ScanState;

// The worked example: dosages 0, 1, 1, 2 against 1, 2, 3, 5.
const std::vector<Genotype> kExample = {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}};
const std::vector<double> kExampleY = {1, 2, 3, 5};
// Columns 1 to 17 of the example's row for trait "ph1": every individual used.
const std::string kExampleHead =
    "rs1\t1\t100\tA\tG\tph1\t4\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t2.000000\t"
    "1.000000\t0\t4.000000\t";

// Adds nothing to ScanState; the TEST_F bodies below use ScanState's settings and helpers
// directly.
class Analysis : public ScanState {};

// Each case calls SetUp and TearDown itself so it starts from fresh settings and empty outputs.
// Statistic 0 ends the row with slope and R2; statistic 1 ends it with slope, SEslope, R2 and T.
TEST_F(Analysis, WorkedExampleRows) {
  struct Case {
    int statistic;
    std::string tail;
  };
  for (const Case& c : {Case{0, "2.000000\t9.143e-01\n"},
                        Case{1, "2.000000\t0.433013\t9.143e-01\t4.618802\n"}}) {
    SCOPED_TRACE(c.statistic);
    SetUp();
    statistic = c.statistic;
    // A statistic limit of 0 lets the row through.
    stat_lim = 0;
    setTraits({{"ph1", kExampleY}}, 4);
    runMarker(kExample);
    EXPECT_EQ(mainOutput(), kExampleHead + c.tail);
    TearDown();
  }
}

// After initializeAnalysis the output starts with the header. With the fixture's default settings
// the layout is statistic 2's, so the row ends with P 9.54e-04.
TEST_F(Analysis, WorkedExampleP) {
  initializeAnalysis();
  setTraits({{"ph1", kExampleY}}, 4);
  runMarker(kExample);
  clearTables();
  EXPECT_EQ(mainOutput(), mainHeader(2, false, false) + kExampleHead +
                              "2.000000\t0.433013\t9.143e-01\t4.618802\t9.54e-04\n");
}

// Suffixes follow the statistic: R2; then SEslope, R2, T; then P added. Info_all and Info_pheno
// are appended for the two info flags, in that order.
TEST_F(Analysis, Headers) {
  const std::string prefix =
      "Marker\tChromosome\tPosition\tAlleleA\tAlleleB\tPheno\tPhenoCount\tAA_all\tAB_all\t"
      "BB_all\tGEN_all_err\tMAC_all\tAA_pheno\tAB_pheno\tBB_pheno\tGEN_pheno_err\tMAC_pheno\t"
      "Slope";
  struct Case {
    int statistic, info, info2;
    std::string suffix;
  };
  for (const Case& c : {Case{0, 0, 0, "\tR2\n"}, Case{1, 0, 0, "\tSEslope\tR2\tT\n"},
                        Case{2, 0, 0, "\tSEslope\tR2\tT\tP\n"},
                        Case{0, 1, 0, "\tR2\tInfo_all\n"},
                        Case{1, 0, 1, "\tSEslope\tR2\tT\tInfo_pheno\n"},
                        Case{2, 1, 1, "\tSEslope\tR2\tT\tP\tInfo_all\tInfo_pheno\n"}}) {
    EXPECT_EQ(mainHeader(c.statistic, c.info, c.info2), prefix + c.suffix);
  }
  // The summary header names the statistic twice, once after the best absolute slope and once
  // after the best statistic.
  for (const auto& [stat, name] : {std::pair{0, "R2"}, {1, "T"}, {2, "P"}}) {
    EXPECT_EQ(summaryHeader(stat),
              std::string("Chromosome\tPosition\tAlleleA\tAlleleB\tMarker\tMarker#\tHits\t"
                          "BestAbsSlope\tslope\t") +
                  name + "\tBestStat\tslope\t" + name + "\n");
  }
  EXPECT_EQ(statsOnlyHeader(),
            "Marker\tChromosome\tPosition\tAlleleA\tAlleleB\tAA_all\tAB_all\tBB_all\tGEN_all_err\t"
            "MAC_all\tMAF_all\tInfo_all\n");
}

// A stats-only run writes the stats-only header whatever the statistic or info2. The summary
// output gets summaryHeader only when summary is set.
TEST_F(Analysis, InitializeAnalysisWritesTheRunsHeaders) {
  struct Case {
    int statsonly, summary, info2, statistic;
    std::string main, stats;
  };
  const std::vector<Case> cases = {
      {1, 0, 1, 2, statsOnlyHeader(), ""},
      {0, 0, 0, 1, mainHeader(1, false, false), ""},
      {0, 1, 1, 0, mainHeader(0, false, true), summaryHeader(0)},
  };
  for (const Case& c : cases) {
    SetUp();
    statsonly = c.statsonly;
    summary = c.summary;
    info2 = c.info2;
    statistic = c.statistic;
    initializeAnalysis();
    clearTables();
    EXPECT_EQ(mainOutput(), c.main);
    EXPECT_EQ(summaryOutput(), c.stats);
    TearDown();
  }
}

// Degenerate markers and traits, one (statistic, limits, genotypes, trait) per case.
TEST_F(Analysis, EdgeCases) {
  struct Case {
    const char* what;
    int statistic;
    double statLimit;
    int heterozygous;
    std::vector<Genotype> g;
    std::vector<double> y;
    std::string row;  // the whole main output
  };
  // The third genotype is all-zero, so two individuals are used and GEN_all_err is 1. x 0, 1
  // against y 1, 3 gives slope 2 and R² 1.
  const std::vector<Genotype> twoUsed = {{1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  const std::string twoHead =
      "rs1\t1\t100\tA\tG\tph1\t2\t1.000000\t1.000000\t0.000000\t1\t1.000000\t1.000000\t"
      "1.000000\t0.000000\t1\t1.000000\t";
  // Dosages 0, 1, 2 against 1, 3, 5 lie on a line of slope 2. R² is 1, and the undefined t leaves
  // SE, T and P as NA.
  const std::vector<Genotype> perfect = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const std::string perfectHead =
      "rs1\t1\t100\tA\tG\tph1\t3\t1.000000\t1.000000\t1.000000\t0\t3.000000\t1.000000\t"
      "1.000000\t1.000000\t0\t3.000000\t";
  // Every individual shares one dosage, 0 or 2, and AB is 0, so the minor allele count is 0 either
  // way. With no slope, every statistic column reads NA, yet the row is still written.
  const std::vector<Genotype> allAA = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  const std::vector<Genotype> allBB = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const std::string flatAA =
      "rs1\t1\t100\tA\tG\tph1\t3\t3.000000\t0.000000\t0.000000\t0\t0.000000\t3.000000\t"
      "0.000000\t0.000000\t0\t0.000000\t";
  const std::string flatBB =
      "rs1\t1\t100\tA\tG\tph1\t3\t0.000000\t0.000000\t3.000000\t0\t0.000000\t0.000000\t"
      "0.000000\t3.000000\t0\t0.000000\t";
  // "all missing" and "one used" write nothing. For "heterozygous", dosages 0, 1, 1, 0 have means
  // 0.5 and 2.75, cxy −0.5 and cxx 1. That gives slope −0.5 and R² 0.25/8.75 ≈ 0.0286, while the
  // count columns in the head are unchanged.
  const std::vector<Case> cases = {
      // Two individuals (the third is unusable): R2 1, no t statistic, no standard error.
      {"two used, R2", 0, 0, 0, twoUsed, {1, 3, 7}, twoHead + "2.000000\t1.000e+00\n"},
      {"two used, T", 1, 0, 0, twoUsed, {1, 3, 7}, twoHead + "2.000000\tNA\t1.000e+00\tNA\n"},
      {"two used, P", 2, 1, 0, twoUsed, {1, 3, 7},
       twoHead + "2.000000\tNA\t1.000e+00\tNA\tNA\n"},
      // An undefined P never passes a limit below 1.
      {"two used, P limit", 2, 5e-8, 0, twoUsed, {1, 3, 7}, ""},
      {"perfect fit, T", 1, 0, 0, perfect, {1, 3, 5},
       perfectHead + "2.000000\tNA\t1.000e+00\tNA\n"},
      {"perfect fit, P", 2, 1, 0, perfect, {1, 3, 5},
       perfectHead + "2.000000\tNA\t1.000e+00\tNA\tNA\n"},
      {"all missing", 2, 1, 0, kExample, {NA, NA, NA, NA}, ""},
      {"one used", 0, 0, 0, kExample, {NA, 2, NA, NA}, ""},
      {"all dosage 0, R2", 0, 0, 0, allAA, {1, 2, 4}, flatAA + "NA\tNA\n"},
      {"all dosage 0, P", 2, 1, 0, allAA, {1, 2, 4}, flatAA + "NA\tNA\tNA\tNA\tNA\n"},
      // Equal dosages other than 0: no slope either (0/0 would otherwise drop the row).
      {"all dosage 2, T", 1, 0, 0, allBB, {1, 2, 4}, flatBB + "NA\tNA\tNA\tNA\n"},
      // Heterozygous coding: dosages 0, 1, 1, 0.
      {"heterozygous", 0, 0, 1, kExample, kExampleY, kExampleHead + "-0.500000\t2.857e-02\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    statistic = c.statistic;
    stat_lim = c.statLimit;
    // hzyg switches the whole marker to heterozygous coding.
    hzyg = c.heterozygous;
    setTraits({{"ph1", c.y}}, static_cast<int>(c.y.size()));
    runMarker(c.g);
    EXPECT_EQ(mainOutput(), c.row);
    TearDown();
  }
}

// The last 16 characters are five NA columns (slope, SE, R2, T and P), and the line count shows
// exactly one row was written.
TEST_F(Analysis, NearlyEqualDosagesGiveNoSlope) {
  // 0.8 + 2 x 0.1 in float is not exactly 1; its sums over many individuals round.
  const int n = 3000;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) y[i] = i % 7;
  setTraits({{"ph1", y}}, n);
  runMarker(std::vector<Genotype>(n, Genotype{0.1f, 0.8f, 0.1f}));
  const std::string out = mainOutput();
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.substr(out.size() - 16), "\tNA\tNA\tNA\tNA\tNA\n");
}

// setMarker takes the id, chromosome, position and both alleles. A chromosome of "---" is written
// as NA in both the main and the summary row, and the summary gives R2 to three significant
// digits.
TEST_F(Analysis, MissingChromosomeIsNA) {
  setMarker("rs7", "---", "5", "C", "T");
  statistic = 0;
  stat_lim = 0;
  summary = 1;
  setTraits({{"ph1", kExampleY}}, 4);
  runMarker(kExample);
  EXPECT_EQ(mainOutput().substr(0, 8), "rs7\tNA\t5");
  EXPECT_EQ(summaryOutput(), "NA\t5\tC\tT\trs7\t1\t1\tph1\t2.000000\t9.14e-01\tph1\t2.000000\t9.14e-01\n");
}

// Trait "all": x 1, 1, 0, 2 against 1, 2, 3, 5 gives slope 1 and R² 2/8.75 ≈ 0.2286. "sub" drops
// individual 3, giving slope −1.5 and R² 0.75. "flat" keeps only the two dosage-1 individuals, so
// it has no slope and both info columns read 1. Info_all is the same 0 for the traits with a
// slope.
TEST_F(Analysis, InfoColumns) {
  // Dosages 1, 1, 0, 2; individuals 0 and 1 carry no information about their genotype.
  const std::vector<Genotype> g = {{0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {1, 0, 0}, {0, 0, 1}};
  statistic = 0;
  stat_lim = 0;
  info = 1;
  info2 = 1;
  setTraits({{"all", kExampleY}, {"sub", {1, 2, 3, NA}}, {"flat", {1, 2, NA, NA}}}, 4);
  runMarker(g);
  EXPECT_EQ(mainOutput(),
            "rs1\t1\t100\tA\tG\tall\t4\t2.000000\t0.000000\t2.000000\t0\t4.000000\t2.000000\t"
            "0.000000\t2.000000\t0\t4.000000\t1.000000\t2.286e-01\t0.000000\t0.000000\n"
            "rs1\t1\t100\tA\tG\tsub\t3\t2.000000\t0.000000\t2.000000\t0\t4.000000\t2.000000\t"
            "0.000000\t1.000000\t0\t2.000000\t-1.500000\t7.500e-01\t0.000000\t-0.500000\n"
            "rs1\t1\t100\tA\tG\tflat\t2\t2.000000\t0.000000\t2.000000\t0\t4.000000\t1.000000\t"
            "0.000000\t1.000000\t0\t2.000000\tNA\tNA\t1\t1\n");
}

// In each case here MAF equals the minor allele count over twice the usable individuals, for
// example 4/8 = 0.5, and 1/2 with one usable. With none usable, MAF is NA and Info_all reads 1.
// Stats-only rows keep "---" as given rather than writing NA.
TEST_F(Analysis, StatsOnlyRows) {
  struct Case {
    const char* what;
    const char* chrom;
    std::vector<Genotype> g;
    std::string row;
  };
  const std::vector<Case> cases = {
      {"example", "1", kExample,
       "rs1\t1\t100\tA\tG\t1.000000\t2.000000\t1.000000\t0\t4.000000\t0.500000\t1.000000\n"},
      {"missing chromosome kept", "---", kExample,
       "rs1\t---\t100\tA\tG\t1.000000\t2.000000\t1.000000\t0\t4.000000\t0.500000\t1.000000\n"},
      {"no usable genotype", "1", {{0, 0, 0}, {0, 0, 0}, {2, 0, 0}, {0, 0, 0}},
       "rs1\t1\t100\tA\tG\t0.000000\t0.000000\t0.000000\t4\t0.000000\tNA\t1\n"},
      {"one usable genotype", "1", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
       "rs1\t1\t100\tA\tG\t0.000000\t1.000000\t0.000000\t3\t1.000000\t0.500000\t1\n"},
      {"score -1", "1", {{0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}},
       "rs1\t1\t100\tA\tG\t2.000000\t0.000000\t2.000000\t0\t4.000000\t0.500000\t-1.000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    statsonly = 1;
    info = 1;
    mac_lim = 100;  // does not apply to stats-only rows
    setMarker("rs1", c.chrom, "100", "A", "G");
    setTraits({{"ph1", kExampleY}}, 4);
    runMarker(c.g);
    EXPECT_EQ(mainOutput(), c.row);
    // The chromosome setting still reads as given after the run.
    EXPECT_EQ(std::string(chrom), c.chrom);
    TearDown();
  }
}

// Slopes are 2 for ph1 and ph2, −2 for neg and 4 for twice, all with the same R² and T. twice wins
// the best absolute slope; among the equal statistics the first trait, ph1, is named.
TEST_F(Analysis, SummaryRowNamesTheFirstOfEqualTraits) {
  struct Case {
    int statistic;
    std::string row;
  };
  // ph2 equals ph1, neg has the same absolute slope, twice has twice the slope and the same
  // fit.
  for (const Case& c :
       {Case{0, "1\t100\tA\tG\trs1\t1\t4\ttwice\t4.000000\t9.14e-01\tph1\t2.000000\t9.14e-01\n"},
        Case{1, "1\t100\tA\tG\trs1\t1\t4\ttwice\t4.000000\t4.62e+00\tph1\t2.000000\t4.62e+00\n"}}) {
    SCOPED_TRACE(c.statistic);
    SetUp();
    statistic = c.statistic;
    stat_lim = 0;
    summary = 1;
    setTraits({{"ph1", kExampleY}, {"ph2", kExampleY}, {"neg", {5, 3, 2, 1}},
               {"twice", {2, 4, 6, 10}}},
              4);
    runMarker(kExample);
    EXPECT_EQ(summaryOutput(), c.row);
    TearDown();
  }
}

TEST_F(Analysis, SummaryLimits) {
  struct Case {
    const char* what;
    int statistic;
    double statLimit, slopeLimit, seLimit;
    bool written;
  };
  for (const Case& c : {Case{"R2 passes", 0, 0.9, 0, 1e12, true},
                        Case{"R2 below limit", 0, 0.95, 0, 1e12, false},
                        Case{"R2 never below SE -1", 0, 0, 0, -2, false},
                        Case{"T passes", 1, 4, 0, 0.5, true},
                        Case{"T over SE limit", 1, 4, 0, 0.4, false},
                        Case{"slope limit", 1, 0, 2.5, 1e12, false}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    statistic = c.statistic;
    stat_lim = c.statLimit;
    slope_lim = c.slopeLimit;
    se_lim = c.seLimit;
    summary = 1;
    setTraits({{"ph1", kExampleY}}, 4);
    runMarker(kExample);
    EXPECT_EQ(!summaryOutput().empty(), c.written);
    TearDown();
  }
}

// A trait without a t statistic has no P and no SE: it never becomes the best statistic, and
// its statistic column under the best slope reads NA.
TEST_F(Analysis, SummaryWithUndefinedStatistic) {
  const std::vector<std::pair<std::string, std::vector<double>>> traits = {
      {"deg", {0, 10, NA, NA}}, {"ph1", kExampleY}};
  // deg has two used individuals, x 0 and 1 against 0 and 10, so slope 10 and no t. It takes the
  // best absolute slope with NA beside it, ph1 keeps the best statistic, and Hits counts both.
  statistic = 1;
  summary = 1;
  stat_lim = 0;
  setTraits(traits, 4);
  runMarker(kExample);
  EXPECT_EQ(summaryOutput(),
            "1\t100\tA\tG\trs1\t1\t2\tdeg\t10.000000\tNA\tph1\t2.000000\t4.62e+00\n");

  struct Case {
    double statLimit;
    std::string main, summary;
  };
  const std::string degRow =
      "rs1\t1\t100\tA\tG\tdeg\t2\t1.000000\t2.000000\t1.000000\t0\t4.000000\t1.000000\t"
      "1.000000\t0.000000\t0\t1.000000\t10.000000\tNA\t1.000e+00\tNA\tNA\n";
  const std::string exampleRow = kExampleHead + "2.000000\t0.433013\t9.143e-01\t4.618802\t9.54e-04\n";
  for (const Case& c :
       {Case{1, degRow + exampleRow,
             "1\t100\tA\tG\trs1\t1\t2\tdeg\t10.000000\tNA\tph1\t2.000000\t9.54e-04\n"},
        Case{1e-3, exampleRow,
             "1\t100\tA\tG\trs1\t1\t1\tph1\t2.000000\t9.54e-04\tph1\t2.000000\t9.54e-04\n"}}) {
    // With P, a limit of 1 still writes the deg row with an NA P and counts it as a hit. At 1e-3
    // deg is dropped, and ph1, with P 9.54e-04, is the only hit.
    SetUp();
    statistic = 2;
    summary = 1;
    stat_lim = c.statLimit;
    clearTables();
    df10();
    setTraits(traits, 4);
    runMarker(kExample);
    clearTables();
    EXPECT_EQ(mainOutput(), c.main);
    EXPECT_EQ(summaryOutput(), c.summary);
    TearDown();
  }
}

TEST_F(Analysis, ProgressLines) {
  // Markers 3 and 6 fall below the minor allele count limit: counted, not analysed.
  const std::vector<Genotype> rare = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  struct Case {
    int step;
    std::string lines;
  };
  // rare is all AA, so its minor allele count 0 is below mac_lim 1. With step 3 a line appears at
  // every third analysed marker, named by its number among all markers. The analysed markers are
  // 1, 2, 4, 5, 7, 8, 9, 10, 11, 12, so lines appear at 4, 8 and 11. A step of −2 prints every
  // analysed marker and 0 prints none.
  for (const Case& c : {Case{3, "marker 4\nmarker 8\nmarker 11\n"},
                        Case{-2, "marker 1\nmarker 2\nmarker 4\nmarker 5\nmarker 7\nmarker 8\n"
                                 "marker 9\nmarker 10\nmarker 11\nmarker 12\n"},
                        Case{0, ""}}) {
    SCOPED_TRACE(c.step);
    SetUp();
    statistic = 0;  // progress lines do not depend on the statistic; no tables needed
    progstep = c.step;
    mac_lim = 1;
    setTraits({{"ph1", kExampleY}}, 4);
    testing::internal::CaptureStdout();
    for (int m = 1; m <= 12; ++m) runMarker(m == 3 || m == 6 ? rare : kExample);
    // stdout is flushed before the capture is read so buffered lines are not lost.
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.lines);
    // progress counts all twelve markers, the skipped rare ones included.
    EXPECT_EQ(progress, 12);
    TearDown();
  }
}

}  // namespace

// A row without a slope: its slope, SE, R2, T and P columns read "NA", its info columns "1".
TEST(ResultRows, RowWithoutSlopeForEveryLayout) {
  // Only the fields shown are set; every other count prints as 0 in the head.
  MarkerView m;
  m.id = "rs9";
  m.chromosome = "2";
  m.position = "7";
  m.alleleA = "C";
  m.alleleB = "T";
  m.aa = 2;
  m.errors = 1;
  RegressionRow r;
  r.trait = "t";
  r.n = 2;
  r.aa = 2;
  const std::string head =
      "rs9\t2\t7\tC\tT\tt\t2\t2.000000\t0.000000\t0.000000\t1\t0.000000\t2.000000\t0.000000\t"
      "0.000000\t0\t0.000000\t";
  const char* const tails[3][4] = {
      {"NA\tNA\n", "NA\tNA\t1\n", "NA\tNA\t1\n", "NA\tNA\t1\t1\n"},
      {"NA\tNA\tNA\tNA\n", "NA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\t1\t1\n"},
      {"NA\tNA\tNA\tNA\tNA\n", "NA\tNA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\tNA\t1\n",
       "NA\tNA\tNA\tNA\tNA\t1\t1\n"}};
  for (int statistic = 0; statistic < 3; ++statistic) {
    // Bit 0 of choice sets the first info flag and bit 1 the second; each adds a "1" column after
    // the NA statistics.
    for (int choice = 0; choice < 4; ++choice) {
      SCOPED_TRACE(std::to_string(statistic) + "/" + std::to_string(choice));
      char* text = nullptr;
      size_t size = 0;
      // open_memstream collects the row in memory. text and size are only valid after fclose, and
      // the buffer is the caller's to free.
      FILE* f = open_memstream(&text, &size);
      writeRegressionRow(f, m, r, statistic, (choice & 1) != 0, (choice & 2) != 0);
      fclose(f);
      EXPECT_EQ(std::string(text, size), head + tails[statistic][choice]);
      free(text);
    }
  }
}
