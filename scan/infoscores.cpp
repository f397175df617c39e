// The current marker's info scores. NaN when undefined, so that a computed score of -1 or
// below stays a score.
#include <limits>

#include "app/globals.h"
#include "scan/genostats.h"
#include "scan/scan.h"

// Over every individual's genotype (-info).
float getInfo() { return infoScoreValue(infoScore(countAA, countAB, countBB, phenolength)); }

// Over the genotypes of the individuals with a value for the trait, packed by the regression
// into entries 0..last (-info2).
float getInfo2(int last) {
  if (last < 0) return std::numeric_limits<float>::quiet_NaN();
  return infoScoreValue(infoScore(countAA2, countAB2, countBB2, last + 1));
}
