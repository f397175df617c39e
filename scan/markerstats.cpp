/*
 * Splits the current marker's genotype triples into per-genotype totals and a minor allele count,
 * then writes stats only or, at or above the count limit, runs the analysis.
 */
#include <algorithm>

#include "app/globals.h"
#include "scan/genostats.h"
#include "scan/scan.h"

void markerStatistics() {
  MAC = 0;
  ++progress;
  // A trailing partial triple is dropped: with genolength 10 and phenolength 5, count is 3.
  const int count = std::min(phenolength, genolength / 3);  // whole triples only
  const GenotypeTotals totals = splitGenotypes(gdata, count, hzyg != 0, countAA, countAB, countBB, individual);
  AA = totals.aa;
  AB = totals.ab;
  BB = totals.bb;
  XX = totals.unusable;
  MAC = minorAlleleCount(AA, AB, BB);
  if (info) INFOSCORE = getInfo();
  if (statsonly) {
    statsOnly();
  } else if (static_cast<double>(MAC) >= mac_lim) {
    dataAnalysis();
  }
}
