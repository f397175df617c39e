// The regression kernel and the genotype arithmetic against independent computations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "scan/genostats.h"
#include "scan/ols.h"

namespace {

// Missing-phenotype marker: leastSquares drops a phenotype equal to it exactly, and every kernel
// call here receives it as the missing value.
constexpr double NA = -99.99;

// Results of the independent fit: individuals used, slope, slope standard error, R² and the t
// value |b|/se that tStatistic must reproduce from R² and n alone.
struct Reference {
  int n = 0;
  double b = 0, se = 0, r2 = 0, t = 0;
};

// Textbook least squares on centred values, dosages taken from the probabilities in double.
Reference leastSquares(const std::vector<double>& y, const std::vector<float>& pAB,
                       const std::vector<float>& pBB, const std::vector<bool>& usable) {
  // Only individuals with a phenotype and a usable genotype enter. Their dosage AB + 2·BB is
  // formed in double from the float probabilities, so the reference does not share the kernel's
  // float dosage rounding.
  std::vector<double> xs, ys;
  for (size_t i = 0; i < y.size(); ++i) {
    if (y[i] == NA || !usable[i]) continue;
    xs.push_back(static_cast<double>(pAB[i]) + 2.0 * static_cast<double>(pBB[i]));
    ys.push_back(y[i]);
  }
  Reference r;
  r.n = static_cast<int>(xs.size());
  // Means, then centred cross-products. r.n must be at least 3 and the dosages must vary, since b
  // divides by cxx and se by n − 2. For dosages 0, 1, 1, 2 against 1, 2, 3, 5: means 1 and 2.75,
  // cxx 2, cxy 4.
  double mx = 0, my = 0;
  for (int i = 0; i < r.n; ++i) mx += xs[i], my += ys[i];
  mx /= r.n;
  my /= r.n;
  double cxx = 0, cxy = 0, cyy = 0;
  for (int i = 0; i < r.n; ++i) {
    cxx += (xs[i] - mx) * (xs[i] - mx);
    cxy += (xs[i] - mx) * (ys[i] - my);
    cyy += (ys[i] - my) * (ys[i] - my);
  }
  // Slope is cxy/cxx and the intercept passes through the means; in the example above b = 2 and a
  // = 0.75.
  r.b = cxy / cxx;
  const double a = my - r.b * mx;
  double ssres = 0;
  // Residual sum of squares from each fitted value. For the example the residuals 0.25, −0.75,
  // 0.25, 0.25 give 0.75, so with cyy 8.75 R² = 1 − 0.75/8.75 ≈ 0.914.
  for (int i = 0; i < r.n; ++i) ssres += std::pow(ys[i] - (a + r.b * xs[i]), 2);
  r.r2 = 1 - ssres / cyy;
  // Standard error sqrt(ssres/(n−2)/cxx): sqrt(0.75/2/2) ≈ 0.433 for the example, so t = 2/0.433 ≈
  // 4.62.
  r.se = std::sqrt(ssres / (r.n - 2) / cxx);
  r.t = std::fabs(r.b) / r.se;
  return r;
}

// Sizes from 30 to 2000 with a positive, a small, a negative and a zero effect; each case has its
// own seed, so the simulation is repeatable.
TEST(AnalysisKernel, AgreesWithIndependentLeastSquares) {
  struct Case {
    int individuals;
    unsigned seed;
    double effect;
  };
  for (const Case c : {Case{30, 1, 0.5}, Case{500, 2, 0.1}, Case{2000, 3, -1.5},
                       Case{1000, 4, 0.0}}) {
    // The seed alone names the case, since no two cases share one.
    SCOPED_TRACE(c.seed);
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> noise(0, 1);
    std::vector<float> pAA(c.individuals), pAB(c.individuals), pBB(c.individuals),
        x(c.individuals);
    std::vector<double> y(c.individuals);
    std::vector<bool> usable(c.individuals);
    for (int i = 0; i < c.individuals; ++i) {
      // Probabilities with three decimals, as imputed text carries them; a few unusable
      // genotypes and missing phenotypes.
      const double w0 = u(rng), w1 = u(rng), w2 = u(rng), s = w0 + w1 + w2;
      // Each weight is divided by their sum and rounded to thousandths, so a triple can sum to
      // slightly more or less than 1 before it is stored as float.
      pAA[i] = static_cast<float>(std::round(w0 / s * 1000) / 1000);
      pAB[i] = static_cast<float>(std::round(w1 / s * 1000) / 1000);
      pBB[i] = static_cast<float>(std::round(w2 / s * 1000) / 1000);
      // About 3% become all-zero triples. Usability is decided by usableGenotype itself and the
      // reference takes the same flags, so both sides drop the same individuals.
      if (u(rng) < 0.03) pAA[i] = pAB[i] = pBB[i] = 0;
      usable[i] = usableGenotype(pAA[i], pAB[i], pBB[i]);
      // The kernel's dosage array holds the float dosage, or −1 for an unusable genotype; the
      // split and findUnusable tests below rely on the same marking.
      x[i] = usable[i] ? genotypeDosage(pAB[i], pBB[i], false) : -1;
      // The trait is simulated from the double dosage with intercept 10 and unit normal noise, and
      // about 5% of phenotypes are set missing. Unusable individuals get a value too, but both
      // sides skip them.
      const double dosage = static_cast<double>(pAB[i]) + 2.0 * pBB[i];
      y[i] = u(rng) < 0.05 ? NA : 10 + c.effect * dosage + noise(rng);
    }
    const Reference ref = leastSquares(y, pAB, pBB, usable);
    // The packing outputs are null because this call only needs the sums; the packing test below
    // shows what non-null outputs receive.
    const TraitSums s = accumulateTrait(y.data(), x.data(), pAA.data(), pAB.data(), pBB.data(),
                                        c.individuals, NA, nullptr, nullptr, nullptr);
    // ASSERT rather than EXPECT: with different counts the statistic comparisons below mean
    // nothing.
    ASSERT_EQ(s.n, ref.n);
    const LineFit fit = fitLine(s);
    // The kernel route: a line from the sums, R² from a second pass over y and x with that line, t
    // from R² and n only, and se recovered as |b|/t.
    const double r2 = rSquared(y.data(), x.data(), c.individuals, NA, fit, s);
    const double t = tStatistic(r2, s.n);
    const double se = std::fabs(fit.b) / t;
    // Float dosages carry about 7 significant digits.
    const double tol = 1e-5;
    // Tolerances scale with 1 + |value|. In the zero-effect case, where b is near 0, the bound
    // therefore stays near 1e-5 instead of vanishing.
    EXPECT_NEAR(fit.b, ref.b, tol * (1 + std::fabs(ref.b)));
    EXPECT_NEAR(r2, ref.r2, tol * (1 + ref.r2));
    EXPECT_NEAR(t, ref.t, tol * (1 + ref.t));
    // The standard error is positive in every case here, so a purely relative bound is used.
    EXPECT_NEAR(se, ref.se, tol * ref.se);
  }
}

// Trace: individual 1 has a missing phenotype and is skipped without counting as an error.
// Individual 2 has a phenotype but dosage −1 and all-zero probabilities, so it is the one error.
// The used x values 0, 2, 1 against y 1, 4, 5 give sx 3, sy 10, sxy 0 + 8 + 5 = 13 and sxx 0 + 4 +
// 1 = 5. AA sums to 1 + 0 + 0.25 = 1.25.
TEST(AnalysisKernel, AccumulatesAndPacksOnlyUsedIndividuals) {
  const std::vector<double> y = {1, NA, 3, 4, 5};
  const std::vector<float> x = {0, 1, -1, 2, 1};
  const std::vector<float> aa = {1, 0, 0, 0, 0.25f}, ab = {0, 1, 0, 0, 0.5f},
                           bb = {0, 0, 0, 1, 0.25f};
  // The outputs are prefilled with 9. The test then sees that the used individuals' probabilities
  // are packed into the first s.n slots in order and the rest is left as it was.
  std::vector<float> pa(5, 9), pb(5, 9), pc(5, 9);
  const TraitSums s =
      accumulateTrait(y.data(), x.data(), aa.data(), ab.data(), bb.data(), 5, NA, pa.data(),
                      pb.data(), pc.data());
  EXPECT_EQ(s.n, 3);
  EXPECT_EQ(s.errors, 1);  // individual 2: phenotype present, genotype unusable
  EXPECT_EQ(s.aa, 1.25f);
  EXPECT_EQ(s.ab, 0.5f);
  EXPECT_EQ(s.bb, 1.25f);
  EXPECT_EQ(s.sx, 3);
  EXPECT_EQ(s.sy, 10);
  EXPECT_EQ(s.sxy, 13);
  EXPECT_EQ(s.sxx, 5);
  EXPECT_EQ(pa, (std::vector<float>{1, 0, 0.25f, 9, 9}));
  EXPECT_EQ(pb, (std::vector<float>{0, 0, 0.5f, 9, 9}));
  EXPECT_EQ(pc, (std::vector<float>{0, 1, 0.25f, 9, 9}));
}

// Equal dosages leave n*Sxx - Sx*Sx at rounding level, not always 0: the slope must still be
// 0 and the intercept the mean, as for Sx = 0.
TEST(AnalysisKernel, EqualDosagesGiveNoSlope) {
  // Counts the cases whose computed denominator is not exactly 0. The final check makes sure at
  // least one case reaches the rounding path, not only the exact-zero one.
  int roundingSeen = 0;
  // Dosages not exact in binary, plus 1, 2 and the float one step above 1, with n up to 99999 so
  // the sums have many terms.
  for (const float dosage : {0.1f, 0.3f, 0.7f, 1.0f, 1.3f, 1.9f, 2.0f, 1.0000001f}) {
    for (const int n : {2, 3, 7, 1000, 99999}) {
      SCOPED_TRACE(testing::Message() << dosage << " x " << n);
      std::vector<float> x(n, dosage), zero(n, 0);
      std::vector<double> y(n);
      // y cycles 0 to 4, so its mean is non-zero and a wrong intercept would show. b, a and R² are
      // compared exactly, with a required to equal sy/n.
      for (int i = 0; i < n; ++i) y[i] = i % 5;
      const TraitSums s = accumulateTrait(y.data(), x.data(), zero.data(), zero.data(),
                                          zero.data(), n, NA, nullptr, nullptr, nullptr);
      if (s.n * s.sxx - s.sx * s.sx != 0) ++roundingSeen;
      const LineFit fit = fitLine(s);
      EXPECT_EQ(fit.b, 0);
      EXPECT_EQ(fit.a, s.sy / n);
      EXPECT_EQ(rSquared(y.data(), x.data(), n, NA, fit, s), 0);
    }
  }
  EXPECT_GT(roundingSeen, 0) << "no case exercised a rounded denominator";
}

// Dosages a few float units apart are equal nominally: no slope, whatever the trait. A
// difference of 0.001 is a genuine one and keeps its slope.
TEST(AnalysisKernel, DosagesFloatUnitsApartGiveNoSlope) {
  struct Case {
    float dosage;
    int units;  // the second individual's distance from the first, in float units
    int n;
  };
  // Steps of 1 to 4 float units above and below, at dosages 1, 2, 0.5, 0.001 and 1.9, with sizes
  // from 2 to 100000.
  const Case cases[] = {{1.0f, -1, 2}, {1.0f, 1, 2},     {2.0f, -4, 2},     {0.5f, 3, 5},
                        {1.0f, -1, 1000}, {0.001f, 2, 3}, {1.9f, 4, 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dosage << " " << c.units << " units, n " << c.n);
    std::vector<float> x(c.n, c.dosage), zero(c.n, 0);
    float other = c.dosage;
    // nextafter toward −1 or 3 moves |units| representable floats down or up; for example {1.0f,
    // −1} gives the largest float below 1.
    for (int k = 0; k < std::abs(c.units); ++k) other = std::nextafter(other, c.units < 0 ? -1.0f : 3.0f);
    // Only individual 1 differs in dosage and only it has y = 1. Any slope the kernel let through
    // would be about 1 over a few float units, in the millions or more.
    x[1] = other;
    std::vector<double> y(c.n, 0.0);
    y[1] = 1.0;
    const TraitSums s = accumulateTrait(y.data(), x.data(), zero.data(), zero.data(), zero.data(), c.n, NA,
                                        nullptr, nullptr, nullptr);
    // flatDosage gets the count, sxx and n·sxx − sx² and must report the dosages as flat; the
    // fitted slope must be exactly 0.
    EXPECT_TRUE(flatDosage(s.n, s.sxx, s.n * s.sxx - s.sx * s.sx));
    EXPECT_EQ(fitLine(s).b, 0);
  }
  // Control: one individual at 1.001f among 1.0f. The line through the common point (1, 0) and
  // (1.001f, 1) has slope 1/(1.001f − 1) ≈ 1000 for any n, and the kernel must keep it.
  for (const int n : {2, 3, 1000}) {
    std::vector<float> x(n, 1.0f), zero(n, 0);
    x[1] = 1.001f;
    std::vector<double> y(n, 0.0);
    y[1] = 1.0;
    const TraitSums s = accumulateTrait(y.data(), x.data(), zero.data(), zero.data(), zero.data(), n, NA,
                                        nullptr, nullptr, nullptr);
    const double expected = 1.0 / (static_cast<double>(1.001f) - 1.0);
    EXPECT_NEAR(fitLine(s).b, expected, 1e-5 * expected) << n;
  }
}

// One individual off the common dosage is real variance as long as it stands well above the
// rounding of the sums (which grows like n DBL_EPSILON).
TEST(AnalysisKernel, SmallGenuineDosageVarianceKeepsItsSlope) {
  struct Case {
    int n;
    float off;
  };
  // With y 1 everywhere and 2 at the off individual, the slope is again 1/(off − 1): about 1000
  // for 1.001f and 100 for 1.01f. The largest n uses the wider offset so its variance stays well
  // above the rounding of its sums.
  for (const Case c : {Case{10, 1.001f}, Case{1000, 1.001f}, Case{100000, 1.01f}}) {
    std::vector<float> x(c.n, 1.0f), zero(c.n, 0);
    std::vector<double> y(c.n, 1.0);
    x[0] = c.off;
    y[0] = 2.0;
    const TraitSums s = accumulateTrait(y.data(), x.data(), zero.data(), zero.data(),
                                        zero.data(), c.n, NA, nullptr, nullptr, nullptr);
    const double expected = 1.0 / (static_cast<double>(c.off) - 1.0);
    EXPECT_NEAR(fitLine(s).b, expected, 1e-4 * expected) << c.n;
  }
}

// tStatistic returns 0, not infinity or NaN, for a perfect fit, a NaN R², n = 2 and R² = 0.
TEST(AnalysisKernel, TStatisticEdges) {
  EXPECT_EQ(tStatistic(1.0, 10), 0);  // perfect fit
  EXPECT_EQ(tStatistic(NAN, 10), 0);
  EXPECT_EQ(tStatistic(0.5, 2), 0);  // no degrees of freedom
  EXPECT_EQ(tStatistic(0.0, 10), 0);
  // With R² 0.5 and n 6 the expected value is sqrt(0.5)·sqrt(8) = 2.
  EXPECT_DOUBLE_EQ(tStatistic(0.5, 6), std::sqrt(0.5) * std::sqrt(4 / 0.5));
}

TEST(GenotypeArithmetic, UsableDosageAndMinorAlleleCount) {
  // justBelow must be usable and justAbove, the next float up, must not. The limit therefore falls
  // exactly between these two floats.
  const float justBelow = 1.0099999904632568f;  // the float nearest 1.01
  const float justAbove = std::nextafter(justBelow, 2.0f);
  struct Case {
    float aa, ab, bb;
    bool usable;
    float dosage, hzygDosage;
  };
  // Dosage is AB + 2·BB, so (0.5, 0.5, 0.005) gives 0.51. With heterozygous coding the dosage is
  // the AB probability alone in these cases: 0.5 there, and 0 for pure BB. Dosages are only
  // checked for usable triples.
  for (const Case c : {Case{1, 0, 0, true, 0, 0}, Case{0, 1, 0, true, 1, 1},
                       Case{0, 0, 1, true, 2, 0}, Case{0, 0, 0, false, 0, 0},
                       Case{0.5f, 0.5f, 0.005f, true, 0.51f, 0.5f}, Case{1.5f, 0, 0, false, 0, 0},
                       Case{justBelow, 0, 0, true, 0, 0}, Case{justAbove, 0, 0, false, 0, 0},
                       Case{NAN, 0, 0, false, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << c.aa << " " << c.ab << " " << c.bb);
    EXPECT_EQ(usableGenotype(c.aa, c.ab, c.bb), c.usable);
    if (!c.usable) continue;
    EXPECT_EQ(genotypeDosage(c.ab, c.bb, false), c.dosage);
    EXPECT_EQ(genotypeDosage(c.ab, c.bb, true), c.hzygDosage);
  }
  // The count uses the rarer homozygote: (1, 1, 3) counts AB + 2·AA = 3. On a tie, (2, 1, 2), it
  // takes BB, giving 1 + 4 = 5. A NaN input yields NaN.
  EXPECT_EQ(minorAlleleCount(3, 1, 1), 3);  // AB + 2 BB
  EXPECT_EQ(minorAlleleCount(1, 1, 3), 3);  // AB + 2 AA
  EXPECT_EQ(minorAlleleCount(2, 1, 2), 5);  // tie: AB + 2 BB
  EXPECT_TRUE(std::isnan(minorAlleleCount(NAN, 1, 0)));
}

// The per-marker split, four individuals at a time, against the scalar rules one by one:
// random and odd triples (the bounds above, NaN, negative zero, unusable ones) and counts that
// leave a remainder.
TEST(GenotypeArithmetic, SplitGivesTheScalarRulesBitForBit) {
  // Bitwise comparison tells −0 from 0 and accepts a NaN as equal to an identical NaN, which
  // EXPECT_EQ would not.
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // Values at and around the usability limits, negative zero, NaN and a negative probability.
  const float odd[] = {0, -0.0f, 1, 0.5f, 0.001f, 1.0099999904632568f, 1.0100001f, 1.5f, NAN, -0.25f, 0.999f};
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0, 0.6f);
  // Counts 3, 9 and 203 leave a remainder after groups of four, 4 leaves none and 0 is the empty
  // input.
  for (const int count : {0, 3, 4, 9, 203}) {
    for (const bool heterozygous : {false, true}) {
      SCOPED_TRACE(testing::Message() << count << " individuals, heterozygous " << heterozygous);
      std::vector<float> g(3 * count);
      // About one value in four comes from the odd table; the rest are uniform in [0, 0.6).
      for (float& v : g) v = rng() % 4 == 0 ? odd[rng() % (sizeof odd / sizeof *odd)] : u(rng);
      std::vector<float> aa(count), ab(count), bb(count), dosage(count);
      const GenotypeTotals t =
          splitGenotypes(g.data(), count, heterozygous, aa.data(), ab.data(), bb.data(), dosage.data());
      // Expected totals are float sums of the usable triples in index order. The split's totals
      // must match them bit for bit, so its additions must give the same result as that order.
      float sa = 0, sb = 0, sc = 0;
      int unusable = 0;
      for (int i = 0; i < count; ++i) {
        const float a = g[3 * i], b = g[3 * i + 1], c = g[3 * i + 2];
        // aa, ab and bb receive each triple's three values unchanged, NaN and −0 included.
        EXPECT_TRUE(same(aa[i], a) && same(ab[i], b) && same(bb[i], c)) << i;
        if (usableGenotype(a, b, c)) {
          sa += a;
          sb += b;
          sc += c;
          EXPECT_TRUE(same(dosage[i], genotypeDosage(b, c, heterozygous))) << i;
        } else {
          ++unusable;
          // Unusable individuals get dosage −1 and add nothing to the totals.
          EXPECT_EQ(dosage[i], -1) << i;
        }
      }
      EXPECT_TRUE(same(t.aa, sa) && same(t.ab, sb) && same(t.bb, sc));
      EXPECT_EQ(t.unusable, unusable);
    }
  }
}

TEST(GenotypeArithmetic, FindsTheUnusableGenotypesInOrder) {
  // 16 and 17 sit on either side of a multiple of sixteen. Share 0 gives no unusable entries and
  // share 1.0 gives only unusable ones, since u is always below 1.
  for (const int count : {0, 5, 16, 17, 100, 1000}) {
    for (const double share : {0.0, 0.01, 0.5, 1.0}) {
      SCOPED_TRACE(testing::Message() << count << " dosages, share " << share);
      std::mt19937 rng(static_cast<unsigned>(count) + 7);
      std::uniform_real_distribution<double> u(0, 1);
      std::vector<float> dosage(count);
      std::vector<int> want;
      for (int i = 0; i < count; ++i) {
        // Values next to -1 are usable dosages in name only: they must not be taken.
        dosage[i] = u(rng) < share ? -1.0f : i % 7 == 0 ? std::nextafter(-1.0f, 0.0f) : static_cast<float>(2 * u(rng));
        // The expected list holds exactly the indices equal to −1, in ascending order.
        if (dosage[i] == -1) want.push_back(i);
      }
      // Prefilled with 42, which no expected list contains, so the call must replace the vector's
      // contents rather than append to them.
      std::vector<int> got = {42};
      findUnusable(dosage.data(), count, &got);
      EXPECT_EQ(got, want);
    }
  }
}

TEST(GenotypeArithmetic, InfoScore) {
  struct Case {
    const char* what;
    std::vector<std::array<float, 3>> g;
    bool defined;
    float value;
  };
  // Certain heterozygotes score 1 and a 0.25/0.5/0.25 triple scores 0. A 0.5/0/0.5 triple scores
  // −1 and must still count as defined. Scores are undefined with fewer than two usable genotypes,
  // or when every usable dosage is 0 or every one is 2. Certain AA and BB score 1 once the
  // all-zero and 1.5 triples are skipped.
  const std::vector<Case> cases = {
      {"all heterozygous", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, true, 1},
      {"no information", {{0.25f, 0.5f, 0.25f}, {0.25f, 0.5f, 0.25f}}, true, 0},
      {"computed -1 is a score", {{0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}}, true, -1},
      {"one usable genotype", {{0, 1, 0}, {0, 0, 0}}, false, 0},
      {"none usable", {{0, 0, 0}, {2, 0, 0}}, false, 0},
      {"all dosage 0", {{1, 0, 0}, {1, 0, 0}}, false, 0},
      {"all dosage 2", {{0, 0, 1}, {0, 0, 1}}, false, 0},
      {"unusable skipped", {{1, 0, 0}, {0, 0, 1}, {0, 0, 0}, {1.5f, 0, 0}}, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> aa, ab, bb;
    for (const auto& t : c.g) aa.push_back(t[0]), ab.push_back(t[1]), bb.push_back(t[2]);
    const InfoScore s = infoScore(aa.data(), ab.data(), bb.data(), static_cast<int>(aa.size()));
    EXPECT_EQ(s.defined, c.defined);
    if (c.defined) {
      EXPECT_FLOAT_EQ(s.value, c.value);
    }
    // infoScoreValue yields NaN exactly for undefined scores, so a defined −1 stays distinct.
    EXPECT_EQ(std::isnan(infoScoreValue(s)), !c.defined);
  }
}

}  // namespace

// The lanes must give the scalar passes' sums bit for bit: each trait of a block against
// accumulateTrait, rSquared's sums and infoScore over the packed probabilities. Blocks with
// unused lanes, NaN and negative-zero phenotypes, a trait with no phenotype at all, and
// unusable genotypes listed out of order.
TEST(AnalysisKernel, LanesGiveTheScalarSumsBitForBit) {
  // Bitwise double comparison: the sums must match bit for bit, and the phenotypes include −0 and
  // NaN.
  auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // One, three and four traits per block, each with two seeds.
  for (const int traits : {1, 3, 4}) {
    for (const unsigned seed : {5u, 6u}) {
      SCOPED_TRACE(testing::Message() << traits << " traits, seed " << seed);
      std::mt19937 rng(seed);
      std::uniform_real_distribution<double> u(0, 1);
      const int n = 700;
      std::vector<float> pAA(n), pAB(n), pBB(n), x(n);
      std::vector<std::vector<double>> y(traits, std::vector<double>(n));
      std::vector<int> unusable;
      // Individuals are generated from the last down, so the unusable list comes out in descending
      // order.
      for (int i = n - 1; i >= 0; --i) {
        // AA and AB are thousandths up to 0.5, and BB takes the float remainder to 1. About 5%
        // become all-zero and unusable.
        pAA[i] = static_cast<float>(std::round(u(rng) * 500) / 1000);
        pAB[i] = static_cast<float>(std::round(u(rng) * 500) / 1000);
        pBB[i] = 1.0f - pAA[i] - pAB[i];
        if (u(rng) < 0.05) pAA[i] = pAB[i] = pBB[i] = 0;
        x[i] = usableGenotype(pAA[i], pAB[i], pBB[i]) ? genotypeDosage(pAB[i], pBB[i], false) : -1;
        if (x[i] == -1) unusable.push_back(i);
        for (int t = 0; t < traits; ++t) {
          const double r = u(rng);
          // Trait 2 is entirely missing. The other traits have about 10% missing, 1% negative zero
          // and the rest uniform in [−1, 2).
          y[t][i] = t == 2 ? NA : r < 0.1 ? NA : r < 0.11 ? -0.0 : 3 * u(rng) - 1;
        }
      }
      // A NaN phenotype, distinct from the NA marker, in the second trait.
      if (traits > 1) y[1][17] = std::nan("");
      std::vector<const double*> rows;
      for (const auto& r : y) rows.push_back(r.data());
      // traitLanesRoom(n) sizes the storage that fillTraitLanes packs the traits into for the
      // block.
      std::vector<double> room(traitLanesRoom(n));
      TraitLanes block;
      fillTraitLanes(rows.data(), traits, n, NA, room.data(), &block);
      LaneSums sums;
      // Both extras are on for the lone block. The group below passes false for the first flag and
      // must then keep the sy the caller stored.
      const LaneExtras all{true, true};
      accumulateLanes(block, x.data(), pAA.data(), pAB.data(), pBB.data(), unusable.data(),
                      static_cast<int>(unusable.size()), all, &sums);
      LineFit fits[kTraitLanes];
      // One fit per lane, unused lanes included, because residualLanes receives the whole fits
      // array.
      for (int l = 0; l < kTraitLanes; ++l) fits[l] = fitLine(laneTraitSums(sums, l));
      double ssres[kTraitLanes], sstot[kTraitLanes];
      residualLanes(block, x.data(), fits, sums, true, ssres, sstot);

      // A group of three blocks, the second with the traits in reverse order, must give each
      // block's sums as it gives them alone.
      std::vector<const double*> reversed(rows.rbegin(), rows.rend());
      std::vector<double> room2(traitLanesRoom(n));
      // Members 0 and 2 are copies of the lone block. Member 1 holds the same traits in reverse
      // order, packed into its own storage.
      TraitLanes group[3] = {block, TraitLanes(), block};
      fillTraitLanes(reversed.data(), traits, n, NA, room2.data(), &group[1]);
      // Without the phenotype sums the group leaves sy as it finds it; they come from the
      // lone block's pass, as a cache would give them.
      LaneSums groupSums[3];
      for (int g = 0; g < 3; ++g)
        for (int l = 0; l < kTraitLanes; ++l) groupSums[g].sy[l] = sums.sy[g == 1 && l < traits ? traits - 1 - l : l];
      accumulateBlocks(group, 3, x.data(), pAA.data(), pAB.data(), pBB.data(), unusable.data(),
                       static_cast<int>(unusable.size()), LaneExtras{false, true}, groupSums);
      LineFit groupFits[3][kTraitLanes];
      for (int g = 0; g < 3; ++g)
        for (int l = 0; l < kTraitLanes; ++l) groupFits[g][l] = fitLine(laneTraitSums(groupSums[g], l));
      double groupRes[3][kTraitLanes], groupTot[3][kTraitLanes];
      residualLaneGroup(group, 3, x.data(), groupFits, groupSums, true, groupRes, groupTot);
      // Without the sums about the means the residual sums come from a pass of its own.
      double groupResOnly[3][kTraitLanes], unused[3][kTraitLanes];
      // The totals written here are not compared; only ssres from this flag-false pass is.
      residualLaneGroup(group, 3, x.data(), groupFits, groupSums, false, groupResOnly, unused);
      for (int g = 0; g < 3; ++g) {
        for (int t = 0; t < traits; ++t) {
          SCOPED_TRACE(testing::Message() << "group member " << g << ", trait " << t);
          // Maps trait t to its lane in the member, reversed for member 1.
          const int l = g == 1 ? traits - 1 - t : t;
          const TraitSums got = laneTraitSums(groupSums[g], l), want = laneTraitSums(sums, t);
          EXPECT_EQ(got.n, want.n);
          EXPECT_EQ(got.errors, want.errors);
          EXPECT_TRUE(same(got.aa, want.aa) && same(got.ab, want.ab) && same(got.bb, want.bb));
          EXPECT_TRUE(same(got.sx, want.sx) && same(got.sy, want.sy));
          EXPECT_TRUE(same(got.sxy, want.sxy) && same(got.sxx, want.sxx));
          EXPECT_TRUE(same(groupSums[g].infoS[l], sums.infoS[t]) &&
                      same(groupSums[g].infoT[l], sums.infoT[t]));
          EXPECT_TRUE(same(groupRes[g][l], ssres[t]) && same(groupTot[g][l], sstot[t]));
          EXPECT_TRUE(same(groupResOnly[g][l], ssres[t]));
        }
      }

      // The lone block against the scalar functions, trait by trait.
      for (int t = 0; t < traits; ++t) {
        SCOPED_TRACE(t);
        std::vector<float> a2(n), b2(n), c2(n);
        // Packing outputs are requested so that the info score below covers exactly the
        // individuals used for this trait, the first want.n entries.
        const TraitSums want = accumulateTrait(y[t].data(), x.data(), pAA.data(), pAB.data(),
                                               pBB.data(), n, NA, a2.data(), b2.data(), c2.data());
        const TraitSums got = laneTraitSums(sums, t);
        EXPECT_EQ(got.n, want.n);
        EXPECT_EQ(got.errors, want.errors);
        EXPECT_TRUE(same(got.aa, want.aa) && same(got.ab, want.ab) && same(got.bb, want.bb));
        EXPECT_TRUE(same(got.sx, want.sx) && same(got.sy, want.sy));
        EXPECT_TRUE(same(got.sxy, want.sxy) && same(got.sxx, want.sxx));
        const InfoScore wantInfo = infoScore(a2.data(), b2.data(), c2.data(), want.n);
        // infoScoreFromSums must match infoScore bit for bit, defined flag included, which covers
        // the all-missing trait 2.
        const InfoScore gotInfo = infoScoreFromSums(got.n, sums.infoS[t], sums.infoT[t]);
        EXPECT_EQ(gotInfo.defined, wantInfo.defined);
        EXPECT_TRUE(same(gotInfo.value, wantInfo.value));
        const LineFit fit = fitLine(want);
        const double r2 = rSquared(y[t].data(), x.data(), n, NA, fit, want);
        // R² from the lane residual sums must equal rSquared's second pass exactly.
        EXPECT_TRUE(same(rSquaredFromSums(ssres[t], sstot[t]), r2)) << r2;
      }
    }
  }
}
