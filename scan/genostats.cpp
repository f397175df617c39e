#include "scan/genostats.h"

InfoScore infoScore(const float* pAA, const float* pAB, const float* pBB, int count) {
  int n = 0;
  float S = 0, T = 0;
  for (int i = 0; i < count; ++i) {
    const float aa = pAA[i], ab = pAB[i], bb = pBB[i];
    const float s = (aa + ab) + bb;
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
  if (n <= 1) return result;
  const float nf = static_cast<float>(n);
  const float theta = (S / nf) * 0.5f;
  const float d = static_cast<float>((1.0 - static_cast<double>(theta)) *
                                     (static_cast<double>(theta) + static_cast<double>(theta)));
  if (!(d > 0)) return result;
  result.defined = true;
  result.value = 1.0f - T / (nf * d);
  return result;
}
