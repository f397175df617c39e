#include "scan/ols.h"

#include <cfloat>
#include <cmath>

TraitSums accumulateTrait(const double* y, const float* x, const float* pAA, const float* pAB,
                          const float* pBB, int count, double missing, float* packAA,
                          float* packAB, float* packBB) {
  TraitSums s;
  for (int i = 0; i < count; ++i) {
    const double yi = y[i];
    if (yi == missing) continue;
    const float xi = x[i];
    if (xi == -1) {
      ++s.errors;
      continue;
    }
    s.aa += pAA[i];
    s.ab += pAB[i];
    s.bb += pBB[i];
    if (packAA) {
      packAA[s.n] = pAA[i];
      packAB[s.n] = pAB[i];
      packBB[s.n] = pBB[i];
    }
    ++s.n;
    const double xd = xi;
    s.sx += xd;
    s.sy += yi;
    s.sxy += yi * xd;
    s.sxx += xd * xd;
  }
  return s;
}

bool flatDosage(double n, double sxx, double denominator) {
  // n*Sxx - Sx*Sx = n^2 var(x) >= 0. For equal dosages the ordered sums err systematically,
  // by about n DBL_EPSILON / 8 of n*Sxx (Sx*Sx <= n*Sxx); 2n DBL_EPSILON keeps a wide margin.
  // A genuine variance that small would leave the denominator mostly rounding error anyway.
  const double scale = n * sxx;
  return std::fabs(denominator) <= 2.0 * n * DBL_EPSILON * scale;
}

LineFit fitLine(const TraitSums& s) {
  const double n = s.n;
  LineFit fit;
  const double denominator = n * s.sxx - s.sx * s.sx;
  if (s.sx == 0 || flatDosage(n, s.sxx, denominator)) {
    fit.b = 0;
    fit.a = s.sy / n;
    return fit;
  }
  fit.b = (n * s.sxy - s.sx * s.sy) / denominator;
  fit.a = (s.sy - s.sx * fit.b) / n;
  return fit;
}

double rSquared(const double* y, const float* x, int count, double missing, LineFit fit,
                const TraitSums& s) {
  const double mean = s.sy / s.n;
  double ssres = 0, sstot = 0;
  for (int i = 0; i < count; ++i) {
    const double yi = y[i];
    if (yi == missing || x[i] == -1) continue;
    const double r = yi - (static_cast<double>(x[i]) * fit.b + fit.a);
    ssres += r * r;
    const double d = yi - mean;
    sstot += d * d;
  }
  if (sstot == 0) return 0;
  const double r2 = 1 - ssres / sstot;
  return r2 < 0 ? 0 : r2;
}

double tStatistic(double r2, int n) {
  if (!(r2 < 1)) return 0;
  return std::sqrt(r2) * std::sqrt((n - 2) / (1 - r2));
}
