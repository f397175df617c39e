#include "scan/ols.h"

#include "scan/genostats.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// ---------------------------------------------------------------------------------------------
// Lanes: four traits as two pairs of doubles (SSE2, which every x86-64 has) and one quad of
// floats. Plain IEEE operations lane by lane, no contraction, so each lane computes exactly
// what the scalar loops above compute. A missing phenotype is stored as +0.0, so its product
// and sum terms are +0.0; terms that do not go through y are masked to +0.0.

static_assert(kTraitLanes == 4, "the lane code below holds four traits");

namespace {

#if defined(__SSE2__)
struct Quad {  // four doubles
  __m128d lo, hi;
};
inline Quad load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
inline Quad splat(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
inline Quad zero() { return {_mm_setzero_pd(), _mm_setzero_pd()}; }
inline Quad operator+(Quad a, Quad b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
inline Quad operator-(Quad a, Quad b) { return {_mm_sub_pd(a.lo, b.lo), _mm_sub_pd(a.hi, b.hi)}; }
inline Quad operator*(Quad a, Quad b) { return {_mm_mul_pd(a.lo, b.lo), _mm_mul_pd(a.hi, b.hi)}; }
inline Quad operator&(Quad a, Quad m) { return {_mm_and_pd(a.lo, m.lo), _mm_and_pd(a.hi, m.hi)}; }
inline void store(double* p, Quad a) {
  _mm_storeu_pd(p, a.lo);
  _mm_storeu_pd(p + 2, a.hi);
}
using FloatMask = __m128;
inline FloatMask loadFloatMask(const float* p) { return _mm_loadu_ps(p); }
// A lane's int count from a Quad mask: subtracting the all-ones mask (-1) counts one.
struct Counts {
  __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
  void add(Quad m) {
    lo = _mm_sub_epi64(lo, _mm_castpd_si128(m.lo));
    hi = _mm_sub_epi64(hi, _mm_castpd_si128(m.hi));
  }
  void store(int* out) const {
    int64_t v[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 2), hi);
    for (int l = 0; l < 4; ++l) out[l] = static_cast<int>(v[l]);
  }
};
struct Floats {
  __m128 v = _mm_setzero_ps();
  void addMasked(float x, FloatMask mask) { v = _mm_add_ps(v, _mm_and_ps(_mm_set1_ps(x), mask)); }
  void store(float* out) const { _mm_storeu_ps(out, v); }
};
#else
struct Quad {
  double v[4];
};
inline Quad load(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline Quad splat(double x) { return {{x, x, x, x}}; }
inline Quad zero() { return splat(0.0); }
#define PLUVANT_LANEWISE(op)                                           \
  inline Quad operator op(Quad a, Quad b) {                            \
    Quad r;                                                            \
    for (int l = 0; l < 4; ++l) r.v[l] = a.v[l] op b.v[l];             \
    return r;                                                          \
  }
PLUVANT_LANEWISE(+)
PLUVANT_LANEWISE(-)
PLUVANT_LANEWISE(*)
#undef PLUVANT_LANEWISE
inline Quad operator&(Quad a, Quad m) {
  Quad r;
  for (int l = 0; l < 4; ++l) {
    uint64_t x, y;
    std::memcpy(&x, &a.v[l], 8);
    std::memcpy(&y, &m.v[l], 8);
    x &= y;
    std::memcpy(&r.v[l], &x, 8);
  }
  return r;
}
inline void store(double* p, Quad a) {
  for (int l = 0; l < 4; ++l) p[l] = a.v[l];
}
struct FloatMask {
  bool on[4];
};
inline FloatMask loadFloatMask(const float* p) {
  FloatMask f;
  for (int l = 0; l < 4; ++l) {
    uint32_t bits;
    std::memcpy(&bits, p + l, sizeof bits);
    f.on[l] = bits != 0;
  }
  return f;
}
struct Counts {
  int v[4] = {0, 0, 0, 0};
  void add(Quad m) {
    for (int l = 0; l < 4; ++l) {
      uint64_t bits;
      std::memcpy(&bits, &m.v[l], sizeof bits);
      v[l] += bits != 0;
    }
  }
  void store(int* out) const {
    for (int l = 0; l < 4; ++l) out[l] = v[l];
  }
};
struct Floats {
  float v[4] = {0, 0, 0, 0};
  void addMasked(float x, FloatMask mask) {
    for (int l = 0; l < 4; ++l) v[l] += mask.on[l] ? x : 0.0f;
  }
  void store(float* out) const {
    for (int l = 0; l < 4; ++l) out[l] = v[l];
  }
};
#endif

// Errors and counts of individuals used, from the masks of the unusable genotypes.
void countUsed(const TraitLanes& block, const int* unusable, int unusableCount, LaneSums* out) {
  Counts errors;
  for (int k = 0; k < unusableCount; ++k)
    errors.add(load(block.mask + static_cast<size_t>(unusable[k]) * kTraitLanes));
  errors.store(out->errors);
  for (int l = 0; l < kTraitLanes; ++l) out->n[l] = block.present[l] - out->errors[l];
}

}  // namespace

void fillTraitLanes(const double* const* rows, int traits, int count, double missing, double* room,
                    TraitLanes* block) {
  const size_t values = static_cast<size_t>(count) * kTraitLanes;
  block->traits = traits;
  block->count = count;
  block->y = room;
  block->mask = room + values;
  block->maskF = reinterpret_cast<float*>(room + 2 * values);
  for (int l = 0; l < kTraitLanes; ++l) block->present[l] = 0;
  const uint64_t on64 = ~uint64_t{0};
  const uint32_t on32 = ~uint32_t{0};
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < kTraitLanes; ++l) {
      const size_t k = static_cast<size_t>(i) * kTraitLanes + l;
      const double v = l < traits ? rows[l][i] : missing;
      const bool present = l < traits && v != missing;
      block->y[k] = present ? v : 0.0;
      const uint64_t m64 = present ? on64 : 0;
      const uint32_t m32 = present ? on32 : 0;
      std::memcpy(&block->mask[k], &m64, sizeof m64);
      std::memcpy(&block->maskF[k], &m32, sizeof m32);
      block->present[l] += present;
    }
  }
}

namespace {

// G blocks in one pass over the individuals: independent sums overlap, and the genotypes are
// read once. Plain SSE2 registers (two per four doubles): on the processors this runs on,
// they keep more sums in flight than AVX registers do.
template <int G, bool withSy, bool infoSums>
void accumulateGroup(const TraitLanes* blocks, const float* x, const float* pAA,
                     const float* pAB, const float* pBB, const int* unusable, int unusableCount,
                     LaneSums* out) {
  Quad sx[G], sy[G], sxy[G], sxx[G];
  Floats aa[G], ab[G], bb[G], is[G], it[G];
  const double* y[G];
  const double* mask[G];
  const float* maskF[G];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    sx[g] = sy[g] = sxy[g] = sxx[g] = zero();
    y[g] = blocks[g].y;
    mask[g] = blocks[g].mask;
    maskF[g] = blocks[g].maskF;
  }
  const int count = blocks[0].count;
  // Hot loop: one pass over the individuals for all lanes, the used ones selected by mask.
  // No compare: the masks are loaded, and the phenotype terms need none (a missing
  // phenotype is +0.0).
  for (int i = 0; i < count; ++i) {
    const float xi = x[i];
    if (xi == -1) continue;
    const size_t k = static_cast<size_t>(i) * kTraitLanes;
    const double xd = xi;
    const Quad xv = splat(xd), xx = splat(xd * xd);
    float e = 0, q = 0;
    if (infoSums) {
      e = infoDosage(pAB[i], pBB[i]);
      q = infoSquare(pAB[i], pBB[i]);
    }
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const Quad yv = load(y[g] + k), present = load(mask[g] + k);
      sx[g] = sx[g] + (xv & present);
      if (withSy) sy[g] = sy[g] + yv;
      sxy[g] = sxy[g] + yv * xv;
      sxx[g] = sxx[g] + (xx & present);
      const FloatMask presentF = loadFloatMask(maskF[g] + k);
      aa[g].addMasked(pAA[i], presentF);
      ab[g].addMasked(pAB[i], presentF);
      bb[g].addMasked(pBB[i], presentF);
      if (infoSums) {
        is[g].addMasked(e, presentF);
        it[g].addMasked(q - e * e, presentF);
      }
    }
  }
  for (int g = 0; g < G; ++g) {
    LaneSums* o = out + g;
    countUsed(blocks[g], unusable, unusableCount, o);
    aa[g].store(o->aa);
    ab[g].store(o->ab);
    bb[g].store(o->bb);
    store(o->sx, sx[g]);
    if (withSy) store(o->sy, sy[g]);
    store(o->sxy, sxy[g]);
    store(o->sxx, sxx[g]);
    is[g].store(o->infoS);
    it[g].store(o->infoT);
  }
}

template <int G>
void accumulateGroupWith(const TraitLanes* blocks, const float* x, const float* pAA,
                         const float* pAB, const float* pBB, const int* unusable,
                         int unusableCount, LaneExtras extras, LaneSums* out) {
  if (extras.sy) {
    if (extras.infoSums)
      accumulateGroup<G, true, true>(blocks, x, pAA, pAB, pBB, unusable, unusableCount, out);
    else
      accumulateGroup<G, true, false>(blocks, x, pAA, pAB, pBB, unusable, unusableCount, out);
  } else {
    if (extras.infoSums)
      accumulateGroup<G, false, true>(blocks, x, pAA, pAB, pBB, unusable, unusableCount, out);
    else
      accumulateGroup<G, false, false>(blocks, x, pAA, pAB, pBB, unusable, unusableCount, out);
  }
}

// The second pass of rSquared for G blocks; b, a and mean hold each block's slopes,
// intercepts and means.
template <int G, bool total>
void residualGroup(const TraitLanes* blocks, const float* x, const double (*b)[kTraitLanes],
                   const double (*a)[kTraitLanes], const double (*mean)[kTraitLanes],
                   double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  Quad res[G], tot[G];
  const double* y[G];
  const double* mask[G];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    res[g] = tot[g] = zero();
    y[g] = blocks[g].y;
    mask[g] = blocks[g].mask;
  }
  const int count = blocks[0].count;
  // Hot loop: the blocks' sums side by side; slopes and intercepts are read from memory,
  // which leaves the registers to the sums.
  for (int i = 0; i < count; ++i) {
    const float xi = x[i];
    if (xi == -1) continue;
    const size_t k = static_cast<size_t>(i) * kTraitLanes;
    const Quad xv = splat(static_cast<double>(xi));
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const Quad yv = load(y[g] + k), present = load(mask[g] + k);
      const Quad r = yv - (xv * load(b[g]) + load(a[g]));
      res[g] = res[g] + ((r * r) & present);
      if (total) {
        const Quad d = yv - load(mean[g]);
        tot[g] = tot[g] + ((d * d) & present);
      }
    }
  }
  for (int g = 0; g < G; ++g) {
    store(ssres[g], res[g]);
    if (total) store(sstot[g], tot[g]);
  }
}

}  // namespace

void accumulateLaneGroup(const TraitLanes* blocks, int count, const float* x, const float* pAA,
                         const float* pAB, const float* pBB, const int* unusable,
                         int unusableCount, LaneExtras extras, LaneSums* out) {
  for (int g = 0; g < count; ++g)
    accumulateGroupWith<1>(blocks + g, x, pAA, pAB, pBB, unusable, unusableCount, extras, out + g);
}

void accumulateLanes(const TraitLanes& block, const float* x, const float* pAA, const float* pAB,
                     const float* pBB, const int* unusable, int unusableCount, LaneExtras extras,
                     LaneSums* out) {
  accumulateLaneGroup(&block, 1, x, pAA, pAB, pBB, unusable, unusableCount, extras, out);
}

void residualLaneGroup(const TraitLanes* blocks, int count, const float* x,
                       const LineFit (*fit)[kTraitLanes], const LaneSums* sums, bool total,
                       double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  double b[kLaneGroup][kTraitLanes], a[kLaneGroup][kTraitLanes], mean[kLaneGroup][kTraitLanes];
  for (int g = 0; g < count; ++g) {
    for (int l = 0; l < kTraitLanes; ++l) {
      b[g][l] = fit[g][l].b;
      a[g][l] = fit[g][l].a;
      mean[g][l] = sums[g].sy[l] / sums[g].n[l];
    }
  }
  if (total) {
    // Twice the sums: one block at a time keeps them in registers.
    for (int g = 0; g < count; ++g)
      residualGroup<1, true>(blocks + g, x, b + g, a + g, mean + g, ssres + g, sstot + g);
  } else if (count == 3) {
    residualGroup<3, false>(blocks, x, b, a, mean, ssres, sstot);
  } else if (count == 2) {
    residualGroup<2, false>(blocks, x, b, a, mean, ssres, sstot);
  } else {
    residualGroup<1, false>(blocks, x, b, a, mean, ssres, sstot);
  }
}

void residualLanes(const TraitLanes& block, const float* x, const LineFit (&fit)[kTraitLanes],
                   const LaneSums& sums, bool total, double (&ssres)[kTraitLanes],
                   double (&sstot)[kTraitLanes]) {
  residualLaneGroup(&block, 1, x, &fit, &sums, total, &ssres, &sstot);
}

TraitSums laneTraitSums(const LaneSums& sums, int lane) {
  TraitSums s;
  s.n = sums.n[lane];
  s.errors = sums.errors[lane];
  s.aa = sums.aa[lane];
  s.ab = sums.ab[lane];
  s.bb = sums.bb[lane];
  s.sx = sums.sx[lane];
  s.sy = sums.sy[lane];
  s.sxy = sums.sxy[lane];
  s.sxx = sums.sxx[lane];
  return s;
}

double rSquaredFromSums(double ssres, double sstot) {
  if (sstot == 0) return 0;
  const double r2 = 1 - ssres / sstot;
  return r2 < 0 ? 0 : r2;
}
