// The current marker's info scores. NaN when undefined, so that a computed score of -1 or
// below stays a score.
#include <limits>

#include "app/globals.h"
#include "scan/genostats.h"
#include "scan/scan.h"

// Over every individual's genotype (-info).
float getInfo() { return infoScoreValue(infoScore(countAA, countAB, countBB, phenolength)); }

// Over the genotypes packed into entries 0..last of countAA2/AB2/BB2. The scan's Info_pheno
// (-info2) is not taken from here but from the info-score sums of the regression's accumulate
// pass (app/globals.h); both give the score of the individuals the trait uses.
float getInfo2(int last) {
  if (last < 0) return std::numeric_limits<float>::quiet_NaN();
  return infoScoreValue(infoScore(countAA2, countAB2, countBB2, last + 1));
}
