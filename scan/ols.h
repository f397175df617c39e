// The least-squares kernel of the scan: one trait regressed on one marker's dosages, with an
// intercept. Sums run in individual order in double precision; the result files depend on it.
#pragma once

// Sums over the individuals used for one trait (phenotype present, genotype usable).
struct TraitSums {
  int n = 0;       // individuals used
  int errors = 0;  // phenotype present, genotype unusable
  float aa = 0, ab = 0, bb = 0;  // genotype probability sums, in float
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
};

// One pass over `count` individuals: y the phenotype values (`missing` marks a missing one),
// x the dosages (-1 marks an unusable genotype), pAA/pAB/pBB the genotype probabilities.
// When packAA is not null, the probabilities of the individuals used are also stored in
// packAA/packAB/packBB from entry 0.
TraitSums accumulateTrait(const double* y, const float* x, const float* pAA, const float* pAB,
                          const float* pBB, int count, double missing, float* packAA,
                          float* packAB, float* packBB);

struct LineFit {
  double b = 0;  // slope
  double a = 0;  // intercept
};

// True when n*Sxx - Sx*Sx is zero up to the rounding of the sums (all dosages equal).
bool flatDosage(double n, double sxx, double denominator);

// Slope and intercept. A flat dosage (Sx = 0, or a denominator that is zero up to rounding)
// gives slope 0 and the mean as intercept.
LineFit fitLine(const TraitSums& s);

// R2 over the same individuals as accumulateTrait: 0 when the phenotype does not vary or the
// fit is worse than the mean; NaN stays NaN.
double rSquared(const double* y, const float* x, int count, double missing, LineFit fit,
                const TraitSums& s);

// t statistic of the slope from R2 and n: sqrt(R2) * sqrt((n - 2) / (1 - R2)); 0 for a
// perfect fit and whenever R2 is not below 1 (NaN included).
double tStatistic(double r2, int n);
