// The start of the analysis, once the result files are open: the reference tables the P
// lookup needs, then the header lines.
#include <cstdio>

#include "app/globals.h"
#include "scan/results.h"
#include "scan/scan.h"
#include "ttables/registry.h"

void initializeAnalysis() {
  buildReferenceTables();
  if (statsonly) {
    fputs(kStatsOnlyHeader, sF);
    return;
  }
  fputs(mainHeader(statistic, info, info2).c_str(), sF);
  if (summary) fputs(summaryHeader(statistic).c_str(), sF2);
}
