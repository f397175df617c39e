#include <algorithm>

#include "app/globals.h"
#include "scan/genostats.h"
#include "scan/scan.h"

void markerStatistics() {
  MAC = 0;
  ++progress;
  const bool heterozygous = hzyg != 0;
  // Hot loop: the sums and arrays through locals, so that no store to one global array or
  // sum makes the compiler read the others again; the same float additions in the same order.
  float sumAA = 0, sumAB = 0, sumBB = 0;
  int unusable = 0;
  const float* const g = gdata;
  float* const aa = countAA;
  float* const ab = countAB;
  float* const bb = countBB;
  float* const dosage = individual;
  const int count = std::min(phenolength, genolength / 3);  // whole triples only
  for (int i = 0; i < count; ++i) {
    const float pAA = g[3 * i], pAB = g[3 * i + 1], pBB = g[3 * i + 2];
    aa[i] = pAA;
    ab[i] = pAB;
    bb[i] = pBB;
    if (usableGenotype(pAA, pAB, pBB)) {
      sumAA += pAA;
      sumAB += pAB;
      sumBB += pBB;
      dosage[i] = genotypeDosage(pAB, pBB, heterozygous);
    } else {
      dosage[i] = -1;
      ++unusable;
    }
  }
  AA = sumAA;
  AB = sumAB;
  BB = sumBB;
  XX = unusable;
  MAC = minorAlleleCount(AA, AB, BB);
  if (info) INFOSCORE = getInfo();
  if (statsonly) {
    statsOnly();
  } else if (static_cast<double>(MAC) >= mac_lim) {
    dataAnalysis();
  }
}
