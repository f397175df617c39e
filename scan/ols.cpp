#include "scan/ols.h"

#include "app/hotpath.h"
#include "scan/genostats.h"

#include <cstdint>
#include <cstring>
#if defined(PLUVANT_HAVE_SSE2)
#include <emmintrin.h>
#elif defined(PLUVANT_HAVE_NEON)
#include <arm_neon.h>
#endif
// The passes once more for processors with AVX, chosen at run time (below).
#if defined(PLUVANT_HAVE_VEX)
#define PLUVANT_VEX_LANES 1
#include <immintrin.h>
#endif

#include <algorithm>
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
  // Dosages that are equal but for the rounding of their floats (1 and 0.99999994) differ by
  // a few 1e-8, which leaves up to about 1e-14 of n*Sxx: 1e-12 covers that. A genuine
  // variance that small would leave the denominator mostly rounding error anyway.
  const double scale = n * sxx;
  return std::fabs(denominator) <= std::max(2.0 * n * DBL_EPSILON, 1e-12) * scale;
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
// Lanes: four traits as two pairs of doubles and a quad of floats, in SSE2 or NEON registers or
// plain arrays (and, where the processor has AVX, a full block's doubles as one quad). Plain
// IEEE operations lane by lane, no contraction, so each lane computes exactly what the scalar
// loops above compute. A missing phenotype is stored as +0.0, so its
// product and sum terms are +0.0; terms that do not go through y are masked to +0.0.

static_assert(kTraitLanes == 4, "the lane code below holds four traits");

namespace {

#if defined(PLUVANT_HAVE_SSE2)
using Pair = __m128d;  // two doubles
PLUVANT_INLINE Pair load(const double* p) { return _mm_loadu_pd(p); }
PLUVANT_INLINE Pair splat(double v) { return _mm_set1_pd(v); }
PLUVANT_INLINE Pair zero() { return _mm_setzero_pd(); }
PLUVANT_INLINE Pair add(Pair a, Pair b) { return _mm_add_pd(a, b); }
PLUVANT_INLINE Pair sub(Pair a, Pair b) { return _mm_sub_pd(a, b); }
PLUVANT_INLINE Pair mul(Pair a, Pair b) { return _mm_mul_pd(a, b); }
PLUVANT_INLINE Pair masked(Pair a, Pair m) { return _mm_and_pd(a, m); }
// All bits set where the dosage is not -1 (a usable genotype).
PLUVANT_INLINE Pair usableMask(Pair x) { return _mm_cmpneq_pd(x, _mm_set1_pd(-1.0)); }
PLUVANT_INLINE void store(double* p, Pair a) { _mm_storeu_pd(p, a); }
using Floats = __m128;  // four floats
using FloatMask = __m128;
PLUVANT_INLINE Floats zeroFloats() { return _mm_setzero_ps(); }
// The float masks of four lanes from the masks of their two pairs.
PLUVANT_INLINE FloatMask floatMask(Pair low, Pair high) {
  return _mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0));
}
// sum + (x & mask) in every lane.
PLUVANT_INLINE Floats addMasked(Floats sum, float x, FloatMask mask) {
  return _mm_add_ps(sum, _mm_and_ps(_mm_set1_ps(x), mask));
}
PLUVANT_INLINE void storeFloats(float* p, Floats a) { _mm_storeu_ps(p, a); }
PLUVANT_INLINE Floats loadFloats(const float* p) { return _mm_loadu_ps(p); }
// Four lanes' counts of set masks.
using Counts = __m128i;
PLUVANT_INLINE Counts loadCounts(const int* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
PLUVANT_INLINE void storeCounts(int* p, Counts c) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), c); }
// A set mask is -1 as an integer.
PLUVANT_INLINE Counts countSet(Counts c, FloatMask m) { return _mm_sub_epi32(c, _mm_castps_si128(m)); }
#elif defined(PLUVANT_HAVE_NEON)
using Pair = float64x2_t;
PLUVANT_INLINE Pair load(const double* p) { return vld1q_f64(p); }
PLUVANT_INLINE Pair splat(double v) { return vdupq_n_f64(v); }
PLUVANT_INLINE Pair zero() { return vdupq_n_f64(0.0); }
PLUVANT_INLINE Pair add(Pair a, Pair b) { return vaddq_f64(a, b); }
PLUVANT_INLINE Pair sub(Pair a, Pair b) { return vsubq_f64(a, b); }
PLUVANT_INLINE Pair mul(Pair a, Pair b) { return vmulq_f64(a, b); }
PLUVANT_INLINE Pair masked(Pair a, Pair m) {
  return vreinterpretq_f64_u64(vandq_u64(vreinterpretq_u64_f64(a), vreinterpretq_u64_f64(m)));
}
PLUVANT_INLINE Pair usableMask(Pair x) {
  return vreinterpretq_f64_u32(vmvnq_u32(vreinterpretq_u32_u64(vceqq_f64(x, vdupq_n_f64(-1.0)))));
}
PLUVANT_INLINE void store(double* p, Pair a) { vst1q_f64(p, a); }
using Floats = float32x4_t;
using FloatMask = uint32x4_t;
PLUVANT_INLINE Floats zeroFloats() { return vdupq_n_f32(0.0f); }
// The low halves of the four lanes' 64-bit masks.
PLUVANT_INLINE FloatMask floatMask(Pair low, Pair high) {
  return vuzp1q_u32(vreinterpretq_u32_f64(low), vreinterpretq_u32_f64(high));
}
PLUVANT_INLINE Floats addMasked(Floats sum, float x, FloatMask mask) {
  const uint32x4_t bits = vandq_u32(vreinterpretq_u32_f32(vdupq_n_f32(x)), mask);
  return vaddq_f32(sum, vreinterpretq_f32_u32(bits));
}
PLUVANT_INLINE void storeFloats(float* p, Floats a) { vst1q_f32(p, a); }
PLUVANT_INLINE Floats loadFloats(const float* p) { return vld1q_f32(p); }
using Counts = int32x4_t;
PLUVANT_INLINE Counts loadCounts(const int* p) { return vld1q_s32(p); }
PLUVANT_INLINE void storeCounts(int* p, Counts c) { vst1q_s32(p, c); }
PLUVANT_INLINE Counts countSet(Counts c, FloatMask m) { return vsubq_s32(c, vreinterpretq_s32_u32(m)); }
#else
// Plain arrays, for processors with neither.
struct Pair {
  double v[2];
};
inline uint64_t bitsOf(double d) {
  uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}
inline double fromBits(uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}
inline Pair load(const double* p) { return {{p[0], p[1]}}; }
inline Pair splat(double x) { return {{x, x}}; }
inline Pair zero() { return splat(0.0); }
inline Pair add(Pair a, Pair b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1]}}; }
inline Pair sub(Pair a, Pair b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1]}}; }
inline Pair mul(Pair a, Pair b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1]}}; }
inline Pair masked(Pair a, Pair m) {
  return {{fromBits(bitsOf(a.v[0]) & bitsOf(m.v[0])), fromBits(bitsOf(a.v[1]) & bitsOf(m.v[1]))}};
}
inline Pair usableMask(Pair x) {
  return {{fromBits(x.v[0] != -1 ? ~uint64_t{0} : 0), fromBits(x.v[1] != -1 ? ~uint64_t{0} : 0)}};
}
inline void store(double* p, Pair a) {
  p[0] = a.v[0];
  p[1] = a.v[1];
}
struct Floats {
  float v[4];
};
struct FloatMask {
  bool on[4];
};
inline Floats zeroFloats() { return {{0, 0, 0, 0}}; }
inline FloatMask floatMask(Pair low, Pair high) {
  return {{bitsOf(low.v[0]) != 0, bitsOf(low.v[1]) != 0, bitsOf(high.v[0]) != 0,
           bitsOf(high.v[1]) != 0}};
}
inline Floats addMasked(Floats sum, float x, FloatMask mask) {
  for (int l = 0; l < 4; ++l) sum.v[l] += mask.on[l] ? x : 0.0f;
  return sum;
}
inline void storeFloats(float* p, Floats a) {
  for (int l = 0; l < 4; ++l) p[l] = a.v[l];
}
inline Floats loadFloats(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
struct Counts {
  int v[4];
};
inline Counts loadCounts(const int* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void storeCounts(int* p, Counts c) {
  for (int l = 0; l < 4; ++l) p[l] = c.v[l];
}
inline Counts countSet(Counts c, FloatMask m) {
  for (int l = 0; l < 4; ++l) c.v[l] += m.on[l];
  return c;
}
#endif

// Errors and counts of individuals used, from the masks of the unusable genotypes.
void countUsed(const TraitLanes& block, const int* unusable, int unusableCount, LaneSums* out) {
  for (int l = 0; l < kTraitLanes; ++l) out->errors[l] = 0;
  for (int k = 0; k < unusableCount; ++k) {
    const double* mask = block.mask + static_cast<size_t>(unusable[k]) * block.stride;
    for (int l = 0; l < block.stride; ++l) {
      uint64_t bits;
      std::memcpy(&bits, mask + l, sizeof bits);
      out->errors[l] += bits != 0;
    }
  }
  for (int l = 0; l < kTraitLanes; ++l) out->n[l] = block.present[l] - out->errors[l];
}

}  // namespace

void startTraitLanes(int traits, int count, double* room, TraitLanes* block) {
  block->traits = traits;
  block->count = count;
  // A block of one or two traits keeps only its first pair of lanes: half the bytes to stream.
  block->stride = traits <= 2 ? 2 : kTraitLanes;
  block->y = room;
  block->mask = room + static_cast<size_t>(count) * block->stride;
  for (int l = 0; l < kTraitLanes; ++l) block->present[l] = 0;
}

void fillTraitLanePart(const double* const* rows, double missing, int begin, int end, TraitLanes* block,
                       int (&present)[kTraitLanes]) {
  const int traits = block->traits;
  for (int i = begin; i < end; ++i) {
    for (int l = 0; l < block->stride; ++l) {
      const size_t k = static_cast<size_t>(i) * block->stride + l;
      const double v = l < traits ? rows[l][i] : missing;
      const bool here = l < traits && v != missing;
      block->y[k] = here ? v : 0.0;
      const uint64_t m64 = here ? ~uint64_t{0} : 0;
      std::memcpy(&block->mask[k], &m64, sizeof m64);
      present[l] += here;
    }
  }
}

void fillTraitLanes(const double* const* rows, int traits, int count, double missing, double* room,
                    TraitLanes* block) {
  startTraitLanes(traits, count, room, block);
  fillTraitLanePart(rows, missing, 0, count, block, block->present);
}

namespace {

// The pairs of lanes a pass computes for a block: one with at most two traits (narrow) needs
// only its first pair, the only one it stores; the other lanes keep +0.0 sums.
constexpr int pairsOfBlock(bool narrow) { return narrow ? 1 : 2; }
constexpr int strideOfBlock(bool narrow) { return narrow ? 2 : kTraitLanes; }

// The block's lanes with a trait have every phenotype present.
bool everyPhenotypePresent(const TraitLanes& block) {
  for (int l = 0; l < block.traits; ++l)
    if (block.present[l] != block.count) return false;
  return true;
}

// The masks of every individual where every phenotype is present: set in the lanes with a
// trait. The passes then take them from registers instead of memory.
void allPresentBits(const TraitLanes& block, double (&bits)[kTraitLanes]) {
  for (int l = 0; l < kTraitLanes; ++l) {
    const uint64_t m = l < block.traits ? ~uint64_t{0} : 0;
    std::memcpy(&bits[l], &m, sizeof m);
  }
}
void allPresentMasks(const TraitLanes& block, Pair (&full)[2]) {
  double bits[kTraitLanes];
  allPresentBits(block, bits);
  full[0] = load(bits);
  full[1] = load(bits + 2);
}

// The same for member g of a group of G blocks side by side, where only the last may be
// narrow.
template <int G, bool narrow>
constexpr int pairsOfMember(int g) {
  return pairsOfBlock(narrow && g == G - 1);
}

// Which individuals a pass takes: [begin, end); with resume the sums go on from those in
// *out (a pass over the individuals before begin), with finish the counts are taken too.
// Stored and loaded again, a double or float sum keeps its bits, so a pass in pieces gives
// the whole pass's sums.
struct Span {
  int begin, end;
  bool resume, finish;
};

// Whether a pass masks a marker's unusable genotypes rather than skipping them: where more
// than a few percent are unusable, at random, the branch that skips them is mispredicted so
// often that taking every individual is faster. Either way gives the same sums.
bool masksUnusable(int unusableCount, int count) { return unusableCount > count / 32; }

// What a block's pass adds up besides its double sums: the genotype probability and info
// sums in float, and with masking the individuals taken. Without floatSums the probability
// sums are not added up: they are the totals (AA, AB, BB) in every lane with a trait.
template <bool infoSums, bool masking, bool floatSums>
struct FloatPart {
  Floats aa, ab, bb, is, it;
  Counts taken;

  PLUVANT_INLINE void start(const LaneSums* out, Span span) {
    // With masking, the individuals used are counted as they are taken: a walk over the
    // unusable ones afterwards would read the masks once more.
    int zeroCounts[kTraitLanes] = {};
    taken = loadCounts(masking && span.resume ? out->n : zeroCounts);
    if (span.resume) {
      aa = loadFloats(out->aa);
      ab = loadFloats(out->ab);
      bb = loadFloats(out->bb);
      is = loadFloats(out->infoS);
      it = loadFloats(out->infoT);
    } else {
      aa = ab = bb = is = it = zeroFloats();
    }
  }

  PLUVANT_INLINE void add(FloatMask presentF, float pa, float pb, float pc) {
    if (masking) taken = countSet(taken, presentF);
    if (floatSums) {
      aa = addMasked(aa, pa, presentF);
      ab = addMasked(ab, pb, presentF);
      bb = addMasked(bb, pc, presentF);
    }
    if (infoSums) {
      const float e = infoDosage(pb, pc);
      const float q = infoSquare(pb, pc);
      is = addMasked(is, e, presentF);
      it = addMasked(it, q - e * e, presentF);
    }
  }

  PLUVANT_INLINE void finish(const TraitLanes& block, const int* unusable, int unusableCount, const float* totals,
                             Span span, LaneSums* out) {
    if (masking) {
      storeCounts(out->n, taken);
      if (span.finish)
        for (int l = 0; l < kTraitLanes; ++l) out->errors[l] = block.present[l] - out->n[l];
    } else if (span.finish) {
      countUsed(block, unusable, unusableCount, out);
    }
    if (floatSums) {
      storeFloats(out->aa, aa);
      storeFloats(out->ab, ab);
      storeFloats(out->bb, bb);
    } else if (span.finish) {
      // The lanes without a trait have no phenotype: +0.0, as the sums would give.
      for (int l = 0; l < kTraitLanes; ++l) {
        out->aa[l] = l < block.traits ? totals[0] : 0.0f;
        out->ab[l] = l < block.traits ? totals[1] : 0.0f;
        out->bb[l] = l < block.traits ? totals[2] : 0.0f;
      }
    }
    storeFloats(out->infoS, is);
    storeFloats(out->infoT, it);
  }
};

// One block's pass over the individuals, its lanes in pairs of doubles; the sums of two
// blocks would not fit in the registers. With masking, an unusable genotype adds +0.0 to every
// sum instead of being skipped. With allPresent (every phenotype of the block present) the
// masks come from registers.
template <bool narrow, bool withSy, bool infoSums, bool masking, bool allPresent, bool floatSums>
PLUVANT_INLINE void accumulateBlock(const TraitLanes& block, const float* x, const float* pAA,
                                    const float* pAB, const float* pBB, const int* unusable,
                                    int unusableCount, const float* totals, Span span, LaneSums* out) {
  constexpr int pairs = pairsOfBlock(narrow);
  constexpr size_t stride = strideOfBlock(narrow);
  Pair full[2];
  if (allPresent) allPresentMasks(block, full);
  Pair sx[2], sy[2], sxy[2], sxx[2];
  FloatPart<infoSums, masking, floatSums> f;
  f.start(out, span);
  if (span.resume) {
    for (int h = 0; h < 2; ++h) {
      sx[h] = load(out->sx + 2 * h);
      sy[h] = withSy ? load(out->sy + 2 * h) : zero();
      sxy[h] = load(out->sxy + 2 * h);
      sxx[h] = load(out->sxx + 2 * h);
    }
  } else {
    for (int h = 0; h < 2; ++h) sx[h] = sy[h] = sxy[h] = sxx[h] = zero();
  }
  const double* const y = block.y;
  const double* const mask = block.mask;
  // Hot loop: one pass over the individuals for all lanes, the used ones selected by mask.
  // No compare: the masks are loaded, and the phenotype terms need none (a missing
  // phenotype is +0.0).
  for (int i = span.begin; i < span.end; ++i) {
    const float xi = x[i];
    if (!masking && xi == -1) continue;
    const size_t k = static_cast<size_t>(i) * stride;
    const double xd = xi;
    const Pair xv = splat(xd), xx = splat(xd * xd);
    Pair used[2] = {allPresent ? full[0] : load(mask + k), narrow ? zero() : allPresent ? full[1] : load(mask + k + 2)};
    if (masking) {
      const Pair usable = usableMask(xv);
      used[0] = masked(used[0], usable);
      used[1] = masked(used[1], usable);
    }
    for (int h = 0; h < pairs; ++h) {
      const Pair yv = load(y + k + 2 * h), present = used[h];
      sx[h] = add(sx[h], masked(xv, present));
      if (withSy) sy[h] = add(sy[h], masking ? masked(yv, present) : yv);
      sxy[h] = add(sxy[h], masking ? masked(mul(yv, xv), present) : mul(yv, xv));
      sxx[h] = add(sxx[h], masked(xx, present));
    }
    f.add(floatMask(used[0], used[1]), pAA[i], pAB[i], pBB[i]);
  }
  f.finish(block, unusable, unusableCount, totals, span, out);
  for (int h = 0; h < 2; ++h) {
    store(out->sx + 2 * h, sx[h]);
    if (withSy) store(out->sy + 2 * h, sy[h]);
    store(out->sxy + 2 * h, sxy[h]);
    store(out->sxx + 2 * h, sxx[h]);
  }
}

#if defined(PLUVANT_VEX_LANES)
// The same pass for a full block with its four lanes in one AVX register: lane by lane the
// same operations, so the same bits, in half the instructions of pairs. A function of its own
// (not inlined) so that only it is built for AVX.
template <bool withSy, bool infoSums, bool masking, bool allPresent, bool floatSums>
PLUVANT_NOINLINE __attribute__((target("avx"))) void accumulateQuads(
    const TraitLanes& block, const float* x, const float* pAA, const float* pAB, const float* pBB,
    const int* unusable, int unusableCount, const float* totals, Span span, LaneSums* out) {
  double fullBits[kTraitLanes];
  allPresentBits(block, fullBits);
  const __m256d full = _mm256_loadu_pd(fullBits), minusOne = _mm256_set1_pd(-1.0);
  __m256d sx, sy, sxy, sxx;
  FloatPart<infoSums, masking, floatSums> f;
  f.start(out, span);
  if (span.resume) {
    sx = _mm256_loadu_pd(out->sx);
    sy = withSy ? _mm256_loadu_pd(out->sy) : _mm256_setzero_pd();
    sxy = _mm256_loadu_pd(out->sxy);
    sxx = _mm256_loadu_pd(out->sxx);
  } else {
    sx = sy = sxy = sxx = _mm256_setzero_pd();
  }
  const double* const y = block.y;
  const double* const mask = block.mask;
  // Hot loop: as accumulateBlock's.
  for (int i = span.begin; i < span.end; ++i) {
    const float xi = x[i];
    if (!masking && xi == -1) continue;
    const size_t k = static_cast<size_t>(i) * kTraitLanes;
    const double xd = xi;
    const __m256d xv = _mm256_set1_pd(xd), xx = _mm256_set1_pd(xd * xd);
    __m256d used = allPresent ? full : _mm256_loadu_pd(mask + k);
    if (masking) used = _mm256_and_pd(used, _mm256_cmp_pd(xv, minusOne, _CMP_NEQ_UQ));
    const __m256d yv = _mm256_loadu_pd(y + k);
    sx = _mm256_add_pd(sx, _mm256_and_pd(xv, used));
    if (withSy) sy = _mm256_add_pd(sy, masking ? _mm256_and_pd(yv, used) : yv);
    const __m256d xy = _mm256_mul_pd(yv, xv);
    sxy = _mm256_add_pd(sxy, masking ? _mm256_and_pd(xy, used) : xy);
    sxx = _mm256_add_pd(sxx, _mm256_and_pd(xx, used));
    f.add(floatMask(_mm256_castpd256_pd128(used), _mm256_extractf128_pd(used, 1)), pAA[i], pAB[i], pBB[i]);
  }
  f.finish(block, unusable, unusableCount, totals, span, out);
  _mm256_storeu_pd(out->sx, sx);
  if (withSy) _mm256_storeu_pd(out->sy, sy);
  _mm256_storeu_pd(out->sxy, sxy);
  _mm256_storeu_pd(out->sxx, sxx);
}
#endif

// The second pass of rSquared for G blocks; b, a and mean hold each block's slopes,
// intercepts and means.
template <int G, bool narrow, bool total, bool masking, bool allPresent>
PLUVANT_INLINE void residualGroup(const TraitLanes* blocks, const float* x,
                                  const double (*b)[kTraitLanes], const double (*a)[kTraitLanes],
                                  const double (*mean)[kTraitLanes], Span span,
                                  double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  Pair res[G][2], tot[G][2], full[G][2];
  const double* y[G];
  const double* mask[G];
#pragma GCC unroll 4
  for (int g = 0; g < G; ++g) {
    if (allPresent) allPresentMasks(blocks[g], full[g]);
    for (int h = 0; h < 2; ++h) {
      res[g][h] = span.resume ? load(ssres[g] + 2 * h) : zero();
      tot[g][h] = span.resume && total ? load(sstot[g] + 2 * h) : zero();
    }
    y[g] = blocks[g].y;
    mask[g] = blocks[g].mask;
  }
  // Hot loop: the blocks' sums side by side; slopes and intercepts are read from memory,
  // which leaves the registers to the sums.
  for (int i = span.begin; i < span.end; ++i) {
    const float xi = x[i];
    if (!masking && xi == -1) continue;
    const Pair xv = splat(static_cast<double>(xi));
    const Pair usable = usableMask(xv);
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g) {
      const size_t k = static_cast<size_t>(i) * strideOfBlock(pairsOfMember<G, narrow>(g) == 1);
      for (int h = 0; h < pairsOfMember<G, narrow>(g); ++h) {
        const Pair yv = load(y[g] + k + 2 * h);
        const Pair stored = allPresent ? full[g][h] : load(mask[g] + k + 2 * h);
        const Pair present = masking ? masked(stored, usable) : stored;
        const Pair r = sub(yv, add(mul(xv, load(b[g] + 2 * h)), load(a[g] + 2 * h)));
        res[g][h] = add(res[g][h], masked(mul(r, r), present));
        if (total) {
          const Pair d = sub(yv, load(mean[g] + 2 * h));
          tot[g][h] = add(tot[g][h], masked(mul(d, d), present));
        }
      }
    }
  }
  for (int g = 0; g < G; ++g) {
    for (int h = 0; h < 2; ++h) {
      store(ssres[g] + 2 * h, res[g][h]);
      if (total) store(sstot[g] + 2 * h, tot[g][h]);
    }
  }
}

#if defined(PLUVANT_VEX_LANES)
// residualGroup with the full blocks' four lanes in one AVX register each (a narrow last block
// keeps its pair): lane by lane the same operations, so the same bits.
template <int G, bool narrow, bool total, bool masking, bool allPresent>
PLUVANT_NOINLINE __attribute__((target("avx"))) void residualQuads(
    const TraitLanes* blocks, const float* x, const double (*b)[kTraitLanes], const double (*a)[kTraitLanes],
    const double (*mean)[kTraitLanes], Span span, double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  constexpr int quads = narrow ? G - 1 : G;  // members in quads; the narrow one is last
  __m256d res[G], tot[G], full[G];
  Pair resPair[2], totPair[2], fullPair[2];
  const double* y[G];
  const double* mask[G];
  const __m256d minusOne = _mm256_set1_pd(-1.0);
  for (int g = 0; g < G; ++g) {
    y[g] = blocks[g].y;
    mask[g] = blocks[g].mask;
    if (g < quads) {
      double bits[kTraitLanes];
      allPresentBits(blocks[g], bits);
      full[g] = _mm256_loadu_pd(bits);
      res[g] = span.resume ? _mm256_loadu_pd(ssres[g]) : _mm256_setzero_pd();
      tot[g] = span.resume && total ? _mm256_loadu_pd(sstot[g]) : _mm256_setzero_pd();
    } else {
      allPresentMasks(blocks[g], fullPair);
      for (int h = 0; h < 2; ++h) {
        resPair[h] = span.resume ? load(ssres[g] + 2 * h) : zero();
        totPair[h] = span.resume && total ? load(sstot[g] + 2 * h) : zero();
      }
    }
  }
  // Hot loop: as residualGroup's.
  for (int i = span.begin; i < span.end; ++i) {
    const float xi = x[i];
    if (!masking && xi == -1) continue;
    const double xd = xi;
    const __m256d xv = _mm256_set1_pd(xd);
    const __m256d usable = _mm256_cmp_pd(xv, minusOne, _CMP_NEQ_UQ);
#pragma GCC unroll 4
    for (int g = 0; g < quads; ++g) {
      const size_t k = static_cast<size_t>(i) * kTraitLanes;
      const __m256d yv = _mm256_loadu_pd(y[g] + k);
      const __m256d stored = allPresent ? full[g] : _mm256_loadu_pd(mask[g] + k);
      const __m256d present = masking ? _mm256_and_pd(stored, usable) : stored;
      const __m256d r = _mm256_sub_pd(yv, _mm256_add_pd(_mm256_mul_pd(xv, _mm256_loadu_pd(b[g])), _mm256_loadu_pd(a[g])));
      res[g] = _mm256_add_pd(res[g], _mm256_and_pd(_mm256_mul_pd(r, r), present));
      if (total) {
        const __m256d d = _mm256_sub_pd(yv, _mm256_loadu_pd(mean[g]));
        tot[g] = _mm256_add_pd(tot[g], _mm256_and_pd(_mm256_mul_pd(d, d), present));
      }
    }
    if (narrow) {
      constexpr int g = G - 1;
      const size_t k = static_cast<size_t>(i) * strideOfBlock(true);
      const Pair xp = splat(xd);
      const Pair yv = load(y[g] + k);
      const Pair stored = allPresent ? fullPair[0] : load(mask[g] + k);
      const Pair present = masking ? masked(stored, usableMask(xp)) : stored;
      const Pair r = sub(yv, add(mul(xp, load(b[g])), load(a[g])));
      resPair[0] = add(resPair[0], masked(mul(r, r), present));
      if (total) {
        const Pair d = sub(yv, load(mean[g]));
        totPair[0] = add(totPair[0], masked(mul(d, d), present));
      }
    }
  }
  for (int g = 0; g < G; ++g) {
    if (g < quads) {
      _mm256_storeu_pd(ssres[g], res[g]);
      if (total) _mm256_storeu_pd(sstot[g], tot[g]);
    } else {
      for (int h = 0; h < 2; ++h) {
        store(ssres[g] + 2 * h, resPair[h]);
        if (total) store(sstot[g] + 2 * h, totPair[h]);
      }
    }
  }
}
#endif

// Each pass of one kind of block is a function of its own, compiled once for each form of
// code it is called in; the choices around it are inlined into a few entry points. The
// passes inlined there too would make each entry point vast, slow to compile (minutes under
// the sanitizers), for nothing: a call costs nothing beside a tile of individuals.
// kPlain: pairs in the base encoding; kVexPairs: pairs in VEX encoding; kVexQuads: that, and
// full blocks in AVX quads (only where the processor has AVX).
constexpr int kPlain = 0, kVexPairs = 1, kVexQuads = 2;

template <bool narrow, bool withSy, bool infoSums, bool masking, bool allPresent, bool floatSums>
PLUVANT_NOINLINE void accumulatePairs(const TraitLanes& block, const float* x, const float* pAA, const float* pAB,
                                      const float* pBB, const int* unusable, int unusableCount,
                                      const float* totals, Span span, LaneSums* out) {
  accumulateBlock<narrow, withSy, infoSums, masking, allPresent, floatSums>(block, x, pAA, pAB, pBB, unusable,
                                                                            unusableCount, totals, span, out);
}
template <int G, bool narrow, bool total, bool masking, bool allPresent>
PLUVANT_NOINLINE void residualPairs(const TraitLanes* blocks, const float* x, const double (*b)[kTraitLanes],
                                    const double (*a)[kTraitLanes], const double (*mean)[kTraitLanes], Span span,
                                    double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  residualGroup<G, narrow, total, masking, allPresent>(blocks, x, b, a, mean, span, ssres, sstot);
}
#if defined(PLUVANT_VEX_LANES)
template <bool narrow, bool withSy, bool infoSums, bool masking, bool allPresent, bool floatSums>
PLUVANT_NOINLINE __attribute__((target("avx"))) void accumulatePairsVex(
    const TraitLanes& block, const float* x, const float* pAA, const float* pAB, const float* pBB,
    const int* unusable, int unusableCount, const float* totals, Span span, LaneSums* out) {
  accumulateBlock<narrow, withSy, infoSums, masking, allPresent, floatSums>(block, x, pAA, pAB, pBB, unusable,
                                                                            unusableCount, totals, span, out);
}
template <int G, bool narrow, bool total, bool masking, bool allPresent>
PLUVANT_NOINLINE __attribute__((target("avx"))) void residualPairsVex(
    const TraitLanes* blocks, const float* x, const double (*b)[kTraitLanes], const double (*a)[kTraitLanes],
    const double (*mean)[kTraitLanes], Span span, double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  residualGroup<G, narrow, total, masking, allPresent>(blocks, x, b, a, mean, span, ssres, sstot);
}
#endif

// residualGroup in the form asked for.
template <int G, bool narrow, bool total, bool masking, bool allPresent, int form>
PLUVANT_INLINE void residualChosen(const TraitLanes* blocks, const float* x, const double (*b)[kTraitLanes],
                                   const double (*a)[kTraitLanes], const double (*mean)[kTraitLanes], Span span,
                                   double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
#if defined(PLUVANT_VEX_LANES)
  if constexpr (form == kVexQuads) {
    residualQuads<G, narrow, total, masking, allPresent>(blocks, x, b, a, mean, span, ssres, sstot);
    return;
  } else if constexpr (form == kVexPairs) {
    residualPairsVex<G, narrow, total, masking, allPresent>(blocks, x, b, a, mean, span, ssres, sstot);
    return;
  }
#endif
  residualPairs<G, narrow, total, masking, allPresent>(blocks, x, b, a, mean, span, ssres, sstot);
}

// One block's pass in the form asked for, quads only for a full block.
template <bool narrow, bool withSy, bool infoSums, bool masking, bool allPresent, bool floatSums, int form>
PLUVANT_INLINE void accumulateChosen(const TraitLanes& block, const float* x, const float* pAA,
                                     const float* pAB, const float* pBB, const int* unusable,
                                     int unusableCount, const float* totals, Span span, LaneSums* out) {
#if defined(PLUVANT_VEX_LANES)
  if constexpr (form == kVexQuads && !narrow) {
    accumulateQuads<withSy, infoSums, masking, allPresent, floatSums>(block, x, pAA, pAB, pBB, unusable,
                                                                      unusableCount, totals, span, out);
    return;
  } else if constexpr (form != kPlain) {
    accumulatePairsVex<narrow, withSy, infoSums, masking, allPresent, floatSums>(block, x, pAA, pAB, pBB, unusable,
                                                                                 unusableCount, totals, span, out);
    return;
  }
#endif
  accumulatePairs<narrow, withSy, infoSums, masking, allPresent, floatSums>(block, x, pAA, pAB, pBB, unusable,
                                                                            unusableCount, totals, span, out);
}

template <bool narrow, bool masking, bool allPresent, bool floatSums, int form>
PLUVANT_INLINE void accumulateBlockWith(const TraitLanes& block, const float* x, const float* pAA,
                                        const float* pAB, const float* pBB, const int* unusable,
                                        int unusableCount, const float* totals, LaneExtras extras,
                                        Span span, LaneSums* out) {
  if (extras.sy) {
    if (extras.infoSums)
      accumulateChosen<narrow, true, true, masking, allPresent, floatSums, form>(block, x, pAA, pAB, pBB, unusable,
                                                                                   unusableCount, totals, span, out);
    else
      accumulateChosen<narrow, true, false, masking, allPresent, floatSums, form>(block, x, pAA, pAB, pBB, unusable,
                                                                                    unusableCount, totals, span, out);
  } else {
    if (extras.infoSums)
      accumulateChosen<narrow, false, true, masking, allPresent, floatSums, form>(block, x, pAA, pAB, pBB, unusable,
                                                                                    unusableCount, totals, span, out);
    else
      accumulateChosen<narrow, false, false, masking, allPresent, floatSums, form>(block, x, pAA, pAB, pBB, unusable,
                                                                                     unusableCount, totals, span, out);
  }
}

// fullMasks: a block with every phenotype present may take its masks from registers (and
// then, given totals, skip the probability sums).
template <bool narrow, bool masking, int form>
PLUVANT_INLINE void accumulateBlockOf(const TraitLanes& block, const float* x, const float* pAA,
                                      const float* pAB, const float* pBB, const int* unusable,
                                      int unusableCount, const float* totals, bool fullMasks,
                                      LaneExtras extras, Span span, LaneSums* out) {
  if (fullMasks && everyPhenotypePresent(block)) {
    if (totals)
      accumulateBlockWith<narrow, masking, true, false, form>(block, x, pAA, pAB, pBB, unusable, unusableCount,
                                                               totals, extras, span, out);
    else
      accumulateBlockWith<narrow, masking, true, true, form>(block, x, pAA, pAB, pBB, unusable, unusableCount,
                                                              totals, extras, span, out);
  } else {
    accumulateBlockWith<narrow, masking, false, true, form>(block, x, pAA, pAB, pBB, unusable, unusableCount,
                                                             totals, extras, span, out);
  }
}

// The passes the scan runs choose among masking unusable genotypes, full masks from
// registers and the genotype totals (as LaneMarker's, or null); the one-marker test
// references take none of them.
struct PassChoice {
  bool masking = false;
  bool fullMasks = false;
  const float* totals = nullptr;
};

template <int form = kPlain>
PLUVANT_INLINE void accumulateAll(const TraitLanes* blocks, int count, const float* x,
                                  const float* pAA, const float* pAB, const float* pBB,
                                  const int* unusable, int unusableCount, LaneExtras extras,
                                  Span span, LaneSums* out, PassChoice choice = PassChoice()) {
  for (int g = 0; g < count; ++g) {
    const TraitLanes& b = blocks[g];
    const float* t = choice.totals;
    const bool f = choice.fullMasks;
    if (b.traits <= 2) {
      if (choice.masking)
        accumulateBlockOf<true, true, form>(b, x, pAA, pAB, pBB, unusable, unusableCount, t, f, extras, span, out + g);
      else
        accumulateBlockOf<true, false, form>(b, x, pAA, pAB, pBB, unusable, unusableCount, t, f, extras, span, out + g);
    } else {
      if (choice.masking)
        accumulateBlockOf<false, true, form>(b, x, pAA, pAB, pBB, unusable, unusableCount, t, f, extras, span, out + g);
      else
        accumulateBlockOf<false, false, form>(b, x, pAA, pAB, pBB, unusable, unusableCount, t, f, extras, span, out + g);
    }
  }
}

template <int G, bool masking, bool allPresent, int form>
PLUVANT_INLINE void residualOf(const TraitLanes* blocks, const float* x,
                               const double (*b)[kTraitLanes], const double (*a)[kTraitLanes],
                               const double (*mean)[kTraitLanes], Span span,
                               double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  if (blocks[G - 1].traits <= 2)
    residualChosen<G, true, false, masking, allPresent, form>(blocks, x, b, a, mean, span, ssres, sstot);
  else
    residualChosen<G, false, false, masking, allPresent, form>(blocks, x, b, a, mean, span, ssres, sstot);
}

template <bool masking, bool allPresent, int form>
PLUVANT_INLINE void residualWith(const TraitLanes* blocks, int count, const float* x,
                                 const double (*b)[kTraitLanes], const double (*a)[kTraitLanes],
                                 const double (*mean)[kTraitLanes], bool total, Span span,
                                 double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]) {
  // Blocks side by side share one stride but for the last: a narrow block before it (which
  // the scan never makes) goes alone.
  bool leadingFull = true;
  for (int g = 0; g + 1 < count; ++g) leadingFull = leadingFull && blocks[g].stride == kTraitLanes;
  if (total && count == 2 && leadingFull && blocks[1].traits <= 2) {
    // Three pairs of lanes in all: their sums fit in the registers together.
    residualChosen<2, true, true, masking, allPresent, form>(blocks, x, b, a, mean, span, ssres, sstot);
  } else if (total || !leadingFull) {
    // With total, twice the sums: one block at a time keeps them in registers.
    for (int g = 0; g < count; ++g) {
      const bool narrow = blocks[g].traits <= 2;
      if (total && narrow)
        residualChosen<1, true, true, masking, allPresent, form>(blocks + g, x, b + g, a + g, mean + g, span, ssres + g,
                                                          sstot + g);
      else if (total)
        residualChosen<1, false, true, masking, allPresent, form>(blocks + g, x, b + g, a + g, mean + g, span, ssres + g,
                                                           sstot + g);
      else if (narrow)
        residualChosen<1, true, false, masking, allPresent, form>(blocks + g, x, b + g, a + g, mean + g, span, ssres + g,
                                                           sstot + g);
      else
        residualChosen<1, false, false, masking, allPresent, form>(blocks + g, x, b + g, a + g, mean + g, span, ssres + g,
                                                            sstot + g);
    }
  } else if (count == 3) {
    residualOf<3, masking, allPresent, form>(blocks, x, b, a, mean, span, ssres, sstot);
  } else if (count == 2) {
    residualOf<2, masking, allPresent, form>(blocks, x, b, a, mean, span, ssres, sstot);
  } else {
    residualOf<1, masking, allPresent, form>(blocks, x, b, a, mean, span, ssres, sstot);
  }
}

template <int form = kPlain>
PLUVANT_INLINE void residualAll(const TraitLanes* blocks, int count, const float* x,
                                const double (*b)[kTraitLanes], const double (*a)[kTraitLanes],
                                const double (*mean)[kTraitLanes], bool total, Span span,
                                double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes],
                                PassChoice choice = PassChoice()) {
  bool allPresent = choice.fullMasks;
  for (int g = 0; g < count; ++g) allPresent = allPresent && everyPhenotypePresent(blocks[g]);
  if (choice.masking) {
    if (allPresent)
      residualWith<true, true, form>(blocks, count, x, b, a, mean, total, span, ssres, sstot);
    else
      residualWith<true, false, form>(blocks, count, x, b, a, mean, total, span, ssres, sstot);
  } else {
    if (allPresent)
      residualWith<false, true, form>(blocks, count, x, b, a, mean, total, span, ssres, sstot);
    else
      residualWith<false, false, form>(blocks, count, x, b, a, mean, total, span, ssres, sstot);
  }
}

Span wholeSpan(int count) { return Span{0, count, false, true}; }

// The passes of several markers over the same blocks, a tile of individuals at a time with
// the markers inner: the tile's lanes stay in the cache while every marker takes its turn.
// b, a and mean: per marker, kLaneGroup rows.
template <int form>
PLUVANT_INLINE void accumulateTiled(const TraitLanes* blocks, int count, const LaneMarker* markers,
                                    int markerCount) {
  const int individuals = blocks[0].count;
  for (int begin = 0; begin == 0 || begin < individuals; begin += kTileIndividuals) {
    const int end = std::min(individuals, begin + kTileIndividuals);
    const Span span{begin, end, begin > 0, end == individuals};
    for (int m = 0; m < markerCount; ++m) {
      const LaneMarker& k = markers[m];
      PassChoice choice;
      choice.masking = masksUnusable(k.unusableCount, individuals);
      choice.fullMasks = true;
      choice.totals = k.totals;
      accumulateAll<form>(blocks, count, k.x, k.pAA, k.pAB, k.pBB, k.unusable, k.unusableCount, k.extras, span,
                           k.out, choice);
    }
  }
}

template <int form>
PLUVANT_INLINE void residualTiled(const TraitLanes* blocks, int count, const ResidualMarker* markers,
                                  int markerCount, const double (*b)[kTraitLanes],
                                  const double (*a)[kTraitLanes], const double (*mean)[kTraitLanes]) {
  const int individuals = blocks[0].count;
  for (int begin = 0; begin == 0 || begin < individuals; begin += kTileIndividuals) {
    const int end = std::min(individuals, begin + kTileIndividuals);
    const Span span{begin, end, begin > 0, end == individuals};
    for (int m = 0; m < markerCount; ++m) {
      const ResidualMarker& k = markers[m];
      const size_t row = static_cast<size_t>(m) * kLaneGroup;
      PassChoice choice;
      choice.masking = masksUnusable(k.unusableCount, individuals);
      choice.fullMasks = true;
      residualAll<form>(blocks, count, k.x, b + row, a + row, mean + row, k.total, span, k.ssres, k.sstot, choice);
    }
  }
}

// The same passes once more in VEX encoding, for processors with AVX: three-operand forms and
// loads folded into the arithmetic take fewer instructions for the same operations, so the
// same bits; the scan's passes also take full blocks in quads.
#if defined(PLUVANT_VEX_LANES)
__attribute__((target("avx"))) void accumulateVex(const TraitLanes* blocks, int count,
                                                  const float* x, const float* pAA,
                                                  const float* pAB, const float* pBB,
                                                  const int* unusable, int unusableCount,
                                                  LaneExtras extras, LaneSums* out) {
  accumulateAll<kVexPairs>(blocks, count, x, pAA, pAB, pBB, unusable, unusableCount, extras,
                           wholeSpan(blocks[0].count), out);
}
__attribute__((target("avx"))) void residualVex(const TraitLanes* blocks, int count,
                                                const float* x, const double (*b)[kTraitLanes],
                                                const double (*a)[kTraitLanes],
                                                const double (*mean)[kTraitLanes], bool total,
                                                double (*ssres)[kTraitLanes],
                                                double (*sstot)[kTraitLanes]) {
  residualAll<kVexPairs>(blocks, count, x, b, a, mean, total, wholeSpan(blocks[0].count), ssres, sstot);
}
__attribute__((target("avx"))) void accumulateTiledVex(const TraitLanes* blocks, int count,
                                                       const LaneMarker* markers, int markerCount) {
  accumulateTiled<kVexQuads>(blocks, count, markers, markerCount);
}
__attribute__((target("avx"))) void residualTiledVex(const TraitLanes* blocks, int count,
                                                     const ResidualMarker* markers, int markerCount,
                                                     const double (*b)[kTraitLanes],
                                                     const double (*a)[kTraitLanes],
                                                     const double (*mean)[kTraitLanes]) {
  residualTiled<kVexQuads>(blocks, count, markers, markerCount, b, a, mean);
}
bool haveVex() {
  static const bool have = __builtin_cpu_supports("avx");
  return have;
}
#endif

}  // namespace

void accumulateBlocks(const TraitLanes* blocks, int count, const float* x, const float* pAA,
                      const float* pAB, const float* pBB, const int* unusable, int unusableCount,
                      LaneExtras extras, LaneSums* out) {
#if defined(PLUVANT_VEX_LANES)
  if (haveVex()) return accumulateVex(blocks, count, x, pAA, pAB, pBB, unusable, unusableCount, extras, out);
#endif
  accumulateAll(blocks, count, x, pAA, pAB, pBB, unusable, unusableCount, extras,
                wholeSpan(blocks[0].count), out);
}

void accumulateMarkers(const TraitLanes* blocks, int count, const LaneMarker* markers, int markerCount) {
#if defined(PLUVANT_VEX_LANES)
  if (haveVex()) return accumulateTiledVex(blocks, count, markers, markerCount);
#endif
  accumulateTiled<kPlain>(blocks, count, markers, markerCount);
}

void accumulateLanes(const TraitLanes& block, const float* x, const float* pAA, const float* pAB,
                     const float* pBB, const int* unusable, int unusableCount, LaneExtras extras,
                     LaneSums* out) {
  accumulateBlocks(&block, 1, x, pAA, pAB, pBB, unusable, unusableCount, extras, out);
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
#if defined(PLUVANT_VEX_LANES)
  if (haveVex()) return residualVex(blocks, count, x, b, a, mean, total, ssres, sstot);
#endif
  residualAll(blocks, count, x, b, a, mean, total, wholeSpan(blocks[0].count), ssres, sstot);
}

void residualMarkers(const TraitLanes* blocks, int count, const ResidualMarker* markers, int markerCount) {
  double b[kMarkersAtOnce * kLaneGroup][kTraitLanes], a[kMarkersAtOnce * kLaneGroup][kTraitLanes],
      mean[kMarkersAtOnce * kLaneGroup][kTraitLanes];
  for (int m = 0; m < markerCount; ++m) {
    for (int g = 0; g < count; ++g) {
      const size_t row = static_cast<size_t>(m) * kLaneGroup + g;
      for (int l = 0; l < kTraitLanes; ++l) {
        b[row][l] = markers[m].fit[g][l].b;
        a[row][l] = markers[m].fit[g][l].a;
        mean[row][l] = markers[m].sums[g].sy[l] / markers[m].sums[g].n[l];
      }
    }
  }
#if defined(PLUVANT_VEX_LANES)
  if (haveVex()) return residualTiledVex(blocks, count, markers, markerCount, b, a, mean);
#endif
  residualTiled<kPlain>(blocks, count, markers, markerCount, b, a, mean);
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
