// The start of the analysis, once the result files are open: the reference tables the P
// lookup needs, then the header lines.
#include <cstdio>

#include "app/globals.h"
#include "scan/results.h"
#include "scan/scan.h"
#include "ttables/registry.h"

void initializeAnalysis() {
  // The phenotypes are in memory by now; the per-trait passes take their own copy from them.
  phenotypesChanged();
  buildReferenceTables();
  if (statsonly) {
    fputs(statsOnlyHeader().c_str(), sF);
    return;
  }
  fputs(mainHeader(statistic, info, info2).c_str(), sF);
  if (summary) fputs(summaryHeader(statistic).c_str(), sF2);
}
