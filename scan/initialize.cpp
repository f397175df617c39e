// The start of the analysis, once the result files are open: the decimal point of the result
// numbers, the reference tables the P lookup needs, then the header lines.
#include <clocale>
#include <cstdio>

#include "app/globals.h"
#include "scan/numtext.h"
#include "scan/results.h"
#include "scan/scan.h"
#include "ttables/registry.h"

void initializeAnalysis() {
  // The phenotypes are in memory by now; the per-trait passes take their own copy from them.
  phenotypesChanged();
  // The rows write their numbers in the process locale's form, as the settings block does.
  setDecimalPoint(std::localeconv()->decimal_point);
  buildReferenceTables();
  if (statsonly) {
    fputs(statsOnlyHeader().c_str(), sF);
    return;
  }
  fputs(mainHeader(statistic, info, info2).c_str(), sF);
  if (summary) fputs(summaryHeader(statistic).c_str(), sF2);
}
