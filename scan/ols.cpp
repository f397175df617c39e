#include "scan/ols.h"

#include "scan/genostats.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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
// what the scalar loops above compute. A missing phenotype is masked to +0.0 after its term is
// formed.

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
inline Quad notEqual(Quad a, Quad b) { return {_mm_cmpneq_pd(a.lo, b.lo), _mm_cmpneq_pd(a.hi, b.hi)}; }
inline Quad operator&(Quad a, Quad m) { return {_mm_and_pd(a.lo, m.lo), _mm_and_pd(a.hi, m.hi)}; }
inline void store(double* p, Quad a) {
  _mm_storeu_pd(p, a.lo);
  _mm_storeu_pd(p + 2, a.hi);
}
// Lane masks of a Quad (all ones or zero) as float lane masks.
inline __m128 floatMask(Quad m) {
  return _mm_shuffle_ps(_mm_castpd_ps(m.lo), _mm_castpd_ps(m.hi), _MM_SHUFFLE(2, 0, 2, 0));
}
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
  void addMasked(float x, __m128 mask) { v = _mm_add_ps(v, _mm_and_ps(_mm_set1_ps(x), mask)); }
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
inline Quad notEqual(Quad a, Quad b) {
  Quad r;
  for (int l = 0; l < 4; ++l) {
    const uint64_t bits = a.v[l] != b.v[l] ? ~uint64_t(0) : 0;
    std::memcpy(&r.v[l], &bits, sizeof bits);
  }
  return r;
}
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
inline FloatMask floatMask(Quad m) {
  FloatMask f;
  for (int l = 0; l < 4; ++l) f.on[l] = !(m.v[l] == 0);  // the all-ones mask is a NaN
  return f;
}
struct Counts {
  int v[4] = {0, 0, 0, 0};
  void add(Quad m) {
    const FloatMask f = floatMask(m);
    for (int l = 0; l < 4; ++l) v[l] += f.on[l];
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

}  // namespace

void fillTraitLanes(const double* const* rows, int traits, int count, double missing,
                    TraitLanes* block) {
  block->traits = traits;
  block->count = count;
  block->missing = missing;
  for (int l = 0; l < kTraitLanes; ++l) block->present[l] = 0;
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < kTraitLanes; ++l) {
      const double v = l < traits ? rows[l][i] : missing;
      block->y[static_cast<size_t>(i) * kTraitLanes + l] = v;
      block->present[l] += v != missing;
    }
  }
}

namespace {

template <bool infoSums>
void accumulateLanesWith(const TraitLanes& block, const float* x, const float* pAA,
                         const float* pAB, const float* pBB, const int* unusable,
                         int unusableCount, LaneSums* out) {
  Quad sx = zero(), sy = zero(), sxy = zero(), sxx = zero();
  Floats aa, ab, bb, is, it;
  const Quad missing = splat(block.missing);
  // Hot loop: one pass over the individuals for all lanes, the used ones selected by mask.
  // Few registers are left, so the unusable genotypes are counted apart below.
  for (int i = 0; i < block.count; ++i) {
    const float xi = x[i];
    if (xi == -1) continue;
    const Quad y = load(block.y + static_cast<size_t>(i) * kTraitLanes);
    const Quad present = notEqual(y, missing);
    const auto presentF = floatMask(present);
    aa.addMasked(pAA[i], presentF);
    ab.addMasked(pAB[i], presentF);
    bb.addMasked(pBB[i], presentF);
    const double xd = xi;
    const Quad xv = splat(xd);
    sx = sx + (xv & present);
    sy = sy + (y & present);
    sxy = sxy + ((y * xv) & present);
    sxx = sxx + (splat(xd * xd) & present);
    if (infoSums) {
      const float e = infoDosage(pAB[i], pBB[i]);
      const float f = infoSquare(pAB[i], pBB[i]);
      is.addMasked(e, presentF);
      it.addMasked(f - e * e, presentF);
    }
  }
  Counts errors;
  for (int k = 0; k < unusableCount; ++k) {
    errors.add(notEqual(load(block.y + static_cast<size_t>(unusable[k]) * kTraitLanes), missing));
  }
  errors.store(out->errors);
  for (int l = 0; l < kTraitLanes; ++l) out->n[l] = block.present[l] - out->errors[l];
  aa.store(out->aa);
  ab.store(out->ab);
  bb.store(out->bb);
  store(out->sx, sx);
  store(out->sy, sy);
  store(out->sxy, sxy);
  store(out->sxx, sxx);
  is.store(out->infoS);
  it.store(out->infoT);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLUVANT_AVX_LANES 1
// The same passes with four doubles in one AVX register, for processors that have it. Same
// operations in the same order as the portable code, so the same bits.
#define PLUVANT_AVX __attribute__((target("avx")))

PLUVANT_AVX inline __m128 floatMaskAvx(__m256d m) {
  return _mm_shuffle_ps(_mm_castpd_ps(_mm256_castpd256_pd128(m)),
                        _mm_castpd_ps(_mm256_extractf128_pd(m, 1)), _MM_SHUFFLE(2, 0, 2, 0));
}

template <bool infoSums>
PLUVANT_AVX void accumulateLanesAvx(const TraitLanes& block, const float* x, const float* pAA,
                                    const float* pAB, const float* pBB, const int* unusable,
                                    int unusableCount, LaneSums* out) {
  __m256d sx = _mm256_setzero_pd(), sy = sx, sxy = sx, sxx = sx;
  __m128 aa = _mm_setzero_ps(), ab = aa, bb = aa, is = aa, it = aa;
  const __m256d missing = _mm256_set1_pd(block.missing);
  // Hot loop: as in accumulateLanesWith.
  for (int i = 0; i < block.count; ++i) {
    const float xi = x[i];
    if (xi == -1) continue;
    const __m256d y = _mm256_loadu_pd(block.y + static_cast<size_t>(i) * kTraitLanes);
    const __m256d present = _mm256_cmp_pd(y, missing, _CMP_NEQ_UQ);
    const __m128 presentF = floatMaskAvx(present);
    aa = _mm_add_ps(aa, _mm_and_ps(_mm_set1_ps(pAA[i]), presentF));
    ab = _mm_add_ps(ab, _mm_and_ps(_mm_set1_ps(pAB[i]), presentF));
    bb = _mm_add_ps(bb, _mm_and_ps(_mm_set1_ps(pBB[i]), presentF));
    const double xd = xi;
    const __m256d xv = _mm256_set1_pd(xd);
    sx = _mm256_add_pd(sx, _mm256_and_pd(xv, present));
    sy = _mm256_add_pd(sy, _mm256_and_pd(y, present));
    sxy = _mm256_add_pd(sxy, _mm256_and_pd(_mm256_mul_pd(y, xv), present));
    sxx = _mm256_add_pd(sxx, _mm256_and_pd(_mm256_set1_pd(xd * xd), present));
    if (infoSums) {
      const float e = infoDosage(pAB[i], pBB[i]);
      const float f = infoSquare(pAB[i], pBB[i]);
      is = _mm_add_ps(is, _mm_and_ps(_mm_set1_ps(e), presentF));
      it = _mm_add_ps(it, _mm_and_ps(_mm_set1_ps(f - e * e), presentF));
    }
  }
  int64_t counts[kTraitLanes] = {0, 0, 0, 0};
  for (int k = 0; k < unusableCount; ++k) {
    const __m256d y = _mm256_loadu_pd(block.y + static_cast<size_t>(unusable[k]) * kTraitLanes);
    const __m256d present = _mm256_cmp_pd(y, missing, _CMP_NEQ_UQ);
    int64_t m[kTraitLanes];
    _mm256_storeu_pd(reinterpret_cast<double*>(m), present);
    for (int l = 0; l < kTraitLanes; ++l) counts[l] -= m[l];
  }
  for (int l = 0; l < kTraitLanes; ++l) {
    out->errors[l] = static_cast<int>(counts[l]);
    out->n[l] = block.present[l] - out->errors[l];
  }
  _mm_storeu_ps(out->aa, aa);
  _mm_storeu_ps(out->ab, ab);
  _mm_storeu_ps(out->bb, bb);
  _mm256_storeu_pd(out->sx, sx);
  _mm256_storeu_pd(out->sy, sy);
  _mm256_storeu_pd(out->sxy, sxy);
  _mm256_storeu_pd(out->sxx, sxx);
  _mm_storeu_ps(out->infoS, is);
  _mm_storeu_ps(out->infoT, it);
}

PLUVANT_AVX void residualLanesAvx(const TraitLanes& block, const float* x, const double* b,
                                  const double* a, const double* mean, bool total,
                                  double* ssres, double* sstot) {
  const __m256d bv = _mm256_loadu_pd(b), av = _mm256_loadu_pd(a), meanv = _mm256_loadu_pd(mean);
  const __m256d missing = _mm256_set1_pd(block.missing);
  __m256d res = _mm256_setzero_pd(), tot = res;
  // Hot loop: as in residualLanes.
  for (int i = 0; i < block.count; ++i) {
    const float xi = x[i];
    if (xi == -1) continue;
    const __m256d y = _mm256_loadu_pd(block.y + static_cast<size_t>(i) * kTraitLanes);
    const __m256d present = _mm256_cmp_pd(y, missing, _CMP_NEQ_UQ);
    const __m256d r =
        _mm256_sub_pd(y, _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(static_cast<double>(xi)), bv), av));
    res = _mm256_add_pd(res, _mm256_and_pd(_mm256_mul_pd(r, r), present));
    if (total) {
      const __m256d d = _mm256_sub_pd(y, meanv);
      tot = _mm256_add_pd(tot, _mm256_and_pd(_mm256_mul_pd(d, d), present));
    }
  }
  _mm256_storeu_pd(ssres, res);
  if (total) _mm256_storeu_pd(sstot, tot);
}
#endif

}  // namespace

LaneCode bestLaneCode() {
#if defined(PLUVANT_AVX_LANES)
  static const LaneCode best = __builtin_cpu_supports("avx") ? LaneCode::kAvx : LaneCode::kPortable;
  return best;
#else
  return LaneCode::kPortable;
#endif
}

void accumulateLanes(const TraitLanes& block, const float* x, const float* pAA, const float* pAB,
                     const float* pBB, const int* unusable, int unusableCount, bool infoSums,
                     LaneSums* out, LaneCode code) {
#if defined(PLUVANT_AVX_LANES)
  if (code == LaneCode::kAvx) {
    if (infoSums)
      accumulateLanesAvx<true>(block, x, pAA, pAB, pBB, unusable, unusableCount, out);
    else
      accumulateLanesAvx<false>(block, x, pAA, pAB, pBB, unusable, unusableCount, out);
    return;
  }
#endif
  (void)code;
  if (infoSums)
    accumulateLanesWith<true>(block, x, pAA, pAB, pBB, unusable, unusableCount, out);
  else
    accumulateLanesWith<false>(block, x, pAA, pAB, pBB, unusable, unusableCount, out);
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

void residualLanes(const TraitLanes& block, const float* x, const LineFit (&fit)[kTraitLanes],
                   const LaneSums& sums, bool total, double (&ssres)[kTraitLanes],
                   double (&sstot)[kTraitLanes], LaneCode code) {
  double b[kTraitLanes], a[kTraitLanes], mean[kTraitLanes];
  for (int l = 0; l < kTraitLanes; ++l) {
    b[l] = fit[l].b;
    a[l] = fit[l].a;
    mean[l] = sums.sy[l] / sums.n[l];
  }
#if defined(PLUVANT_AVX_LANES)
  if (code == LaneCode::kAvx) {
    residualLanesAvx(block, x, b, a, mean, total, ssres, sstot);
    return;
  }
#endif
  (void)code;
  const Quad bv = load(b), av = load(a), meanv = load(mean), missing = splat(block.missing);
  Quad res = zero(), tot = zero();
  // Hot loop: the second pass of rSquared for all lanes.
  for (int i = 0; i < block.count; ++i) {
    const float xi = x[i];
    if (xi == -1) continue;
    const Quad y = load(block.y + static_cast<size_t>(i) * kTraitLanes);
    const Quad present = notEqual(y, missing);
    const Quad r = y - (splat(static_cast<double>(xi)) * bv + av);
    res = res + ((r * r) & present);
    if (total) {
      const Quad d = y - meanv;
      tot = tot + ((d * d) & present);
    }
  }
  store(ssres, res);
  if (total) store(sstot, tot);
}

double rSquaredFromSums(double ssres, double sstot) {
  if (sstot == 0) return 0;
  const double r2 = 1 - ssres / sstot;
  return r2 < 0 ? 0 : r2;
}
