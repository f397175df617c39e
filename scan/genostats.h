// Per-genotype arithmetic shared by the per-marker step and the per-trait regression. Every
// function keeps the single-precision evaluation order the result files depend on.
#pragma once

#include <limits>
#include <vector>

// A genotype is usable when (pAA + pAB) + pBB, added in float, lies in (0, 1.01).
// The bound is the double 1.01; no float equals it, so "< 1.01" and "<= 1.01" agree.
inline bool usableGenotype(float pAA, float pAB, float pBB) {
  const double s = (pAA + pAB) + pBB;
  return s > 0 && s < 1.01;
}

// Allele dosage: P(AB) + 2 P(BB) through double, or P(AB) alone in heterozygous mode.
inline float genotypeDosage(float pAB, float pBB, bool heterozygous) {
  if (heterozygous) return pAB;
  return static_cast<float>(static_cast<double>(pAB) + 2.0 * static_cast<double>(pBB));
}

// One marker's genotypes split out of the triples g (P(AA) P(AB) P(BB) per individual):
// the three probability arrays, each individual's dosage (-1 when unusable), and the sums
// of the usable genotypes' probabilities, added in float in individual order.
struct GenotypeTotals {
  float aa = 0, ab = 0, bb = 0;
  int unusable = 0;
};
GenotypeTotals splitGenotypes(const float* g, int count, bool heterozygous, float* pAA, float* pAB,
                              float* pBB, float* dosage);

// The positions of the unusable genotypes among count dosages (those of -1), in order, into
// out (its capacity reused).
void findUnusable(const float* dosage, int count, std::vector<int>* out);

// Minor allele count from the three genotype sums. A NaN sum takes the second form.
inline float minorAlleleCount(float sumAA, float sumAB, float sumBB) {
  if (sumAA >= sumBB) return sumAB + (sumBB + sumBB);
  return sumAB + (sumAA + sumAA);
}

// The info score of a set of genotypes: 1 - sum(f - e^2) / (2 n theta (1 - theta)).
// Undefined (too few usable genotypes, theta 0 or 1) is kept apart from the value, which
// may itself be -1 or lower.
struct InfoScore {
  bool defined = false;
  float value = 0;
};

InfoScore infoScore(const float* pAA, const float* pAB, const float* pBB, int count);

// The info score's terms of one genotype: the additive dosage e = (2 pBB) + pAB and
// f = pAB + 4 pBB, through double, whatever the heterozygous mode says.
inline float infoDosage(float pAB, float pBB) {
  return static_cast<float>((static_cast<double>(pBB) + pBB) + pAB);
}
inline float infoSquare(float pAB, float pBB) {
  return static_cast<float>(static_cast<double>(pAB) + 4.0 * static_cast<double>(pBB));
}

// The score from n genotypes with S = sum of e and T = sum of (f - e e), both added in float in
// genotype order.
InfoScore infoScoreFromSums(int n, float S, float T);

// How an info score travels in the float INFOSCORE and Info_pheno values: an undefined score
// is NaN, a computed one is finite.
inline float infoScoreValue(InfoScore s) {
  return s.defined ? s.value : std::numeric_limits<float>::quiet_NaN();
}
