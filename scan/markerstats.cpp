#include "app/globals.h"
#include "scan/genostats.h"
#include "scan/scan.h"

void markerStatistics() {
  AA = 0;
  AB = 0;
  BB = 0;
  MAC = 0;
  XX = 0;
  ++progress;
  const bool heterozygous = hzyg != 0;
  for (int i = 0; i < phenolength && 3 * i + 2 < genolength; ++i) {
    const float pAA = gdata[3 * i], pAB = gdata[3 * i + 1], pBB = gdata[3 * i + 2];
    countAA[i] = pAA;
    countAB[i] = pAB;
    countBB[i] = pBB;
    if (usableGenotype(pAA, pAB, pBB)) {
      AA += pAA;
      AB += pAB;
      BB += pBB;
      individual[i] = genotypeDosage(pAB, pBB, heterozygous);
    } else {
      individual[i] = -1;
      ++XX;
    }
  }
  MAC = minorAlleleCount(AA, AB, BB);
  if (info) INFOSCORE = getInfo();
  if (statsonly) {
    statsOnly();
  } else if (static_cast<double>(MAC) >= mac_lim) {
    dataAnalysis();
  }
}
