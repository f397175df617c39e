/*
 * Splits one marker's interleaved genotype triples into three probability arrays and a dosage
 * array, summing the probabilities of usable genotypes. It also computes the info score from those
 * arrays and lists where a dosage is -1. splitGenotypes and findUnusable first run an SSE2 or NEON
 * loop over whole groups of individuals. The scalar loop then continues from the same index and
 * the same running totals, so each result follows the scalar evaluation order. The -1 dosage that
 * splitGenotypes writes for an unusable genotype is what findUnusable looks for.
 */
#include "scan/genostats.h"

#include "app/hotpath.h"

#if defined(PLUVANT_HAVE_SSE2)
#include <emmintrin.h>
#elif defined(PLUVANT_HAVE_NEON)
#include <arm_neon.h>
#endif

namespace {

// The scalar form, for the individuals the vector loop leaves (all of them without one).
void splitOne(const float* g, int i, bool heterozygous, float* pAA, float* pAB, float* pBB,
              float* dosage, GenotypeTotals* t) {
  const float a = g[3 * i], b = g[3 * i + 1], c = g[3 * i + 2];
  pAA[i] = a;
  pAB[i] = b;
  pBB[i] = c;
  // The three probabilities are stored even for an unusable genotype; only the totals and the
  // dosage depend on this test.
  if (usableGenotype(a, b, c)) {
    t->aa += a;
    t->ab += b;
    t->bb += c;
    dosage[i] = genotypeDosage(b, c, heterozygous);
  } else {
    dosage[i] = -1;
    ++t->unusable;
  }
}

}  // namespace

GenotypeTotals splitGenotypes(const float* g, int count, bool heterozygous, float* pAA, float* pAB,
                              float* pBB, float* dosage) {
  GenotypeTotals t;
  int i = 0;
#if defined(PLUVANT_HAVE_SSE2)
  // Four individuals at a time: the triples are unpicked by shuffles, and the test and the
  // dosage are the scalar form's float and double operations lane by lane. The sums stay in
  // individual order, an unusable genotype adding +0.0, which changes no sum.
  float sumAA = 0, sumAB = 0, sumBB = 0;
  // The usableGenotype bounds as doubles, so each lane compares its float sum widened to double,
  // exactly as the scalar test does.
  const __m128d low = _mm_setzero_pd(), high = _mm_set1_pd(1.01), two = _mm_set1_pd(2.0);
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  for (; i + 4 <= count; i += 4) {
    // The twelve floats of individuals i to i+3 arrive interleaved (v0 = a0 b0 c0 a1, v1 = b1 c1
    // a2 b2, v2 = c2 a3 b3 c3). The shuffles gather each probability into one register in
    // individual order.
    const __m128 v0 = _mm_loadu_ps(g + 3 * i), v1 = _mm_loadu_ps(g + 3 * i + 4),
                 v2 = _mm_loadu_ps(g + 3 * i + 8);
    const __m128 a = _mm_shuffle_ps(v0, _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 b = _mm_shuffle_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(0, 0, 1, 1)),
                                    _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 c = _mm_shuffle_ps(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 1, 2, 2)),
                                    _mm_shuffle_ps(v2, v2, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    _mm_storeu_ps(pAA + i, a);
    _mm_storeu_ps(pAB + i, b);
    _mm_storeu_ps(pBB + i, c);
    // The same float sum, added in the same order, as usableGenotype computes before widening.
    const __m128 s = _mm_add_ps(_mm_add_ps(a, b), c);
    const __m128d sLow = _mm_cvtps_pd(s), sHigh = _mm_cvtps_pd(_mm_movehl_ps(s, s));
    const __m128d okLow = _mm_and_pd(_mm_cmpgt_pd(sLow, low), _mm_cmplt_pd(sLow, high));
    const __m128d okHigh = _mm_and_pd(_mm_cmpgt_pd(sHigh, low), _mm_cmplt_pd(sHigh, high));
    // Each 64-bit compare result is all ones or all zeros, so its even 32-bit half gives one full
    // mask per individual, in lane order 0 to 3.
    const __m128 usable = _mm_shuffle_ps(_mm_castpd_ps(okLow), _mm_castpd_ps(okHigh), _MM_SHUFFLE(2, 0, 2, 0));
    __m128 d;
    if (heterozygous) {
      d = b;
    } else {
      const __m128d dLow = _mm_add_pd(_mm_cvtps_pd(b), _mm_mul_pd(two, _mm_cvtps_pd(c)));
      const __m128d dHigh = _mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(b, b)),
                                       _mm_mul_pd(two, _mm_cvtps_pd(_mm_movehl_ps(c, c))));
      d = _mm_movelh_ps(_mm_cvtpd_ps(dLow), _mm_cvtpd_ps(dHigh));
    }
    _mm_storeu_ps(dosage + i, _mm_or_ps(_mm_and_ps(usable, d), _mm_andnot_ps(usable, minusOne)));
    alignas(16) float ma[4], mb[4], mc[4];
    // A horizontal vector add would regroup the additions; storing the masked lanes and adding
    // them one by one keeps the float sums serial.
    _mm_store_ps(ma, _mm_and_ps(a, usable));
    _mm_store_ps(mb, _mm_and_ps(b, usable));
    _mm_store_ps(mc, _mm_and_ps(c, usable));
    for (int l = 0; l < 4; ++l) {
      sumAA += ma[l];
      sumAB += mb[l];
      sumBB += mc[l];
    }
    // movemask sets one bit per usable lane: mask 0b1011 has three bits, so one unusable genotype
    // is counted.
    t.unusable += 4 - bitCount(static_cast<unsigned>(_mm_movemask_ps(usable)));
  }
  t.aa = sumAA;
  t.ab = sumAB;
  t.bb = sumBB;
#elif defined(PLUVANT_HAVE_NEON)
  // The same four at a time in NEON: the triples are unpicked by the load itself.
  float sumAA = 0, sumAB = 0, sumBB = 0;
  const float64x2_t low = vdupq_n_f64(0.0), high = vdupq_n_f64(1.01), two = vdupq_n_f64(2.0);
  const float32x4_t minusOne = vdupq_n_f32(-1.0f);
  for (; i + 4 <= count; i += 4) {
    const float32x4x3_t v = vld3q_f32(g + 3 * i);
    const float32x4_t a = v.val[0], b = v.val[1], c = v.val[2];
    vst1q_f32(pAA + i, a);
    vst1q_f32(pAB + i, b);
    vst1q_f32(pBB + i, c);
    const float32x4_t s = vaddq_f32(vaddq_f32(a, b), c);
    const float64x2_t sLow = vcvt_f64_f32(vget_low_f32(s)), sHigh = vcvt_high_f64_f32(s);
    const uint64x2_t okLow = vandq_u64(vcgtq_f64(sLow, low), vcltq_f64(sLow, high));
    const uint64x2_t okHigh = vandq_u64(vcgtq_f64(sHigh, low), vcltq_f64(sHigh, high));
    // vuzp1q takes the even 32-bit lanes, which are the low halves of the 64-bit masks, giving one
    // mask per individual.
    const uint32x4_t usable =
        vuzp1q_u32(vreinterpretq_u32_u64(okLow), vreinterpretq_u32_u64(okHigh));
    float32x4_t d;
    if (heterozygous) {
      d = b;
    } else {
      const float64x2_t dLow =
          vaddq_f64(vcvt_f64_f32(vget_low_f32(b)), vmulq_f64(two, vcvt_f64_f32(vget_low_f32(c))));
      const float64x2_t dHigh =
          vaddq_f64(vcvt_high_f64_f32(b), vmulq_f64(two, vcvt_high_f64_f32(c)));
      d = vcvt_high_f32_f64(vcvt_f32_f64(dLow), dHigh);
    }
    vst1q_f32(dosage + i, vbslq_f32(usable, d, minusOne));
    float ma[4], mb[4], mc[4];
    vst1q_f32(ma, vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(a), usable)));
    vst1q_f32(mb, vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(b), usable)));
    vst1q_f32(mc, vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(c), usable)));
    for (int l = 0; l < 4; ++l) {
      sumAA += ma[l];
      sumAB += mb[l];
      sumBB += mc[l];
    }
    // Shifting an all-ones lane right by 31 leaves 1, so the across-lane sum is the number of
    // usable lanes.
    t.unusable += 4 - static_cast<int>(vaddvq_u32(vshrq_n_u32(usable, 31)));
  }
  t.aa = sumAA;
  t.ab = sumAB;
  t.bb = sumBB;
#endif
  // Adds onto the totals already in t, so the whole marker forms one running float sum in
  // individual order.
  for (; i < count; ++i) splitOne(g, i, heterozygous, pAA, pAB, pBB, dosage, &t);
  return t;
}

InfoScore infoScore(const float* pAA, const float* pAB, const float* pBB, int count) {
  int n = 0;
  float S = 0, T = 0;
  for (int i = 0; i < count; ++i) {
    const float aa = pAA[i], ab = pAB[i], bb = pBB[i];
    const float s = (aa + ab) + bb;
    // A NaN sum fails both comparisons, so that genotype is skipped like any other unusable one.
    if (!(s > 0 && static_cast<double>(s) <= 1.01)) continue;
    const float e = infoDosage(ab, bb);
    const float f = infoSquare(ab, bb);
    ++n;
    S = S + e;
    T = T + (f - e * e);
  }
  return infoScoreFromSums(n, S, T);
}

InfoScore infoScoreFromSums(int n, float S, float T) {
  InfoScore result;
  // With no usable genotype or only one, the score stays undefined.
  if (n <= 1) return result;
  const float nf = static_cast<float>(n);
  const float theta = (S / nf) * 0.5f;
  const float d = static_cast<float>((1.0 - static_cast<double>(theta)) *
                                     (static_cast<double>(theta) + static_cast<double>(theta)));
  // d is 0 when theta is 0 or 1, negative when theta exceeds 1, and NaN for NaN sums; each of
  // these leaves the score undefined.
  if (!(d > 0)) return result;
  result.defined = true;
  // Two genotypes with pAB = 1 give S = 2, so theta = 0.5 and d = 0.5. Each has e = f = 1, so T =
  // 0 and the value is 1 - 0 / (2 × 0.5) = 1.
  result.value = 1.0f - T / (nf * d);
  return result;
}

void findUnusable(const float* dosage, int count, std::vector<int>* out) {
  out->clear();
  int i = 0;
#if defined(PLUVANT_HAVE_SSE2)
  // Sixteen at a time: most markers have none or a few.
  const __m128 minusOne = _mm_set1_ps(-1.0f);
  for (; i + 16 <= count; i += 16) {
    const __m128 a = _mm_cmpeq_ps(_mm_loadu_ps(dosage + i), minusOne);
    const __m128 b = _mm_cmpeq_ps(_mm_loadu_ps(dosage + i + 4), minusOne);
    const __m128 c = _mm_cmpeq_ps(_mm_loadu_ps(dosage + i + 8), minusOne);
    const __m128 d = _mm_cmpeq_ps(_mm_loadu_ps(dosage + i + 12), minusOne);
    // Each compare marks lanes holding exactly -1; the four 4-bit movemasks, shifted, form one
    // 16-bit mask for positions i to i+15.
    for (unsigned m = static_cast<unsigned>(_mm_movemask_ps(a) | _mm_movemask_ps(b) << 4 |
                                            _mm_movemask_ps(c) << 8 | _mm_movemask_ps(d) << 12);
         m != 0; m &= m - 1) {
      // ctz gives the lowest set bit, and m &= m - 1 clears it, so positions are pushed in
      // ascending order.
      out->push_back(i + __builtin_ctz(m));
    }
  }
#endif
  // Handles the remaining dosages, or all of them without SSE2, in the same ascending order.
  for (; i < count; ++i)
    if (dosage[i] == -1) out->push_back(i);
}
