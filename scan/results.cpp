#include "scan/results.h"

#include <cmath>

#include "app/globals.h"
#include "scan/scan.h"
#include "ttables/registry.h"

const char kStatsOnlyHeader[] =
    "Marker\tChromosome\tPosition\tAlleleA\tAlleleB\tAA_all\tAB_all\tBB_all\tGEN_all_err\t"
    "MAC_all\tMAF_all\tInfo_all\n";

namespace {

const char* statisticName(int statistic) {
  switch (statistic) {
    case 0: return "R2";
    case 1: return "T";
    default: return "P";
  }
}

}  // namespace

std::string mainHeader(int statistic, bool info, bool info2) {
  std::string h =
      "Marker\tChromosome\tPosition\tAlleleA\tAlleleB\tPheno\tPhenoCount\tAA_all\tAB_all\t"
      "BB_all\tGEN_all_err\tMAC_all\tAA_pheno\tAB_pheno\tBB_pheno\tGEN_pheno_err\tMAC_pheno\t"
      "Slope";
  switch (statistic) {
    case 0: h += "\tR2"; break;
    case 1: h += "\tSEslope\tR2\tT"; break;
    default: h += "\tSEslope\tR2\tT\tP"; break;
  }
  if (info) h += "\tInfo_all";
  if (info2) h += "\tInfo_pheno";
  h += "\n";
  return h;
}

std::string summaryHeader(int statistic) {
  std::string h =
      "Chromosome\tPosition\tAlleleA\tAlleleB\tMarker\tMarker#\tHits\tBestAbsSlope\tslope\t";
  h += statisticName(statistic);
  h += "\tBestStat\tslope\t";
  h += statisticName(statistic);
  h += "\n";
  return h;
}

void initializeAnalysis() {
  buildReferenceTables();
  if (statsonly) {
    fputs(kStatsOnlyHeader, sF);
    return;
  }
  fputs(mainHeader(statistic, info, info2).c_str(), sF);
  if (summary) fputs(summaryHeader(statistic).c_str(), sF2);
}

float minorAlleleFrequency(float mac, float sumAA, float sumAB, float sumBB) {
  const float alleles = ((sumAA + sumAB) + sumBB) * 2;
  return mac / alleles;
}

void writeStatsOnlyRow(FILE* f, float infoScore) {
  fprintf(f, "%s\t%s\t%s\t%s\t%s\t%f\t%f\t%f\t%i\t%f\t", rsnumber.c_str(), chrom.c_str(),
          rsposition.c_str(), alleleA.c_str(), alleleB.c_str(), static_cast<double>(AA), static_cast<double>(AB), static_cast<double>(BB), XX,
          static_cast<double>(MAC));
  // No usable genotype leaves 0/0: no frequency.
  const float maf = minorAlleleFrequency(MAC, AA, AB, BB);
  if (std::isnan(maf))
    fputs("NA\t", f);
  else
    fprintf(f, "%f\t", static_cast<double>(maf));
  if (std::isnan(infoScore))
    fputs("1\n", f);
  else
    fprintf(f, "%f\n", static_cast<double>(infoScore));
}

void statsOnly() { writeStatsOnlyRow(sF, INFOSCORE); }

namespace {

void putInfo(FILE* f, float score) {
  if (std::isnan(score))
    fputs("\tNA", f);
  else
    fprintf(f, "\t%f", static_cast<double>(score));
}

}  // namespace

void writeRegressionRow(FILE* f, const RegressionRow& r, int statistic, bool info, bool info2) {
  fprintf(f, "%s\t%s\t%s\t%s\t%s\t%s\t%i\t%f\t%f\t%f\t%i\t%f\t%f\t%f\t%f\t%i\t%f\t", rsnumber.c_str(),
          chrom.c_str(), rsposition.c_str(), alleleA.c_str(), alleleB.c_str(), r.trait, r.n, static_cast<double>(AA),
          static_cast<double>(AB), static_cast<double>(BB), XX, static_cast<double>(MAC),
          static_cast<double>(r.aa), static_cast<double>(r.ab), static_cast<double>(r.bb),
          r.errors, static_cast<double>(r.mac));
  if (!r.withSlope) {
    // Slope, R2 and the statistic's columns are NA; the info columns read "1".
    static const char* const tails[3][4] = {
        {"NA\tNA\n", "NA\tNA\t1\n", "NA\tNA\t1\n", "NA\tNA\t1\t1\n"},
        {"NA\tNA\tNA\tNA\n", "NA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\t1\n",
         "NA\tNA\tNA\tNA\t1\t1\n"},
        {"NA\tNA\tNA\tNA\tNA\n", "NA\tNA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\tNA\t1\n",
         "NA\tNA\tNA\tNA\tNA\t1\t1\n"}};
    const int s = statistic == 0 ? 0 : statistic == 1 ? 1 : 2;
    fputs(tails[s][(info ? 1 : 0) + (info2 ? 2 : 0)], f);
    return;
  }
  fprintf(f, "%f", r.slope);
  if (statistic != 0) {
    if (std::isnan(r.se))
      fputs("\tNA", f);
    else
      fprintf(f, "\t%f", r.se);
  }
  if (r.r2 > 0)
    fprintf(f, "\t%.3e", r.r2);
  else
    fputs("\tNA", f);
  if (statistic != 0) {
    if (r.t > 0)
      fprintf(f, "\t%f", r.t);
    else
      fputs("\tNA", f);
  }
  if (statistic != 0 && statistic != 1) {
    if (r.p > 0)
      fprintf(f, "\t%.2e", r.p);
    else
      fputs("\tNA", f);
  }
  if (info) putInfo(f, r.infoAll);
  if (info2) putInfo(f, r.infoPheno);
  fputc('\n', f);
}

void writeSummaryRow(FILE* f, const SummaryRow& r) {
  fprintf(f, "%s\t%s\t%s\t%s\t%s\t%i\t%i\t", chrom.c_str(), rsposition.c_str(), alleleA.c_str(),
          alleleB.c_str(), rsnumber.c_str(), r.marker, r.hits);
  if (!(r.bestSlope > 0))
    fprintf(f, "%s\tNA\tNA\t", r.bestSlopeTrait);
  else if (std::isnan(r.statAtBestSlope))
    fprintf(f, "%s\t%f\tNA\t", r.bestSlopeTrait, r.bestSlope);
  else
    fprintf(f, "%s\t%f\t%.2e\t", r.bestSlopeTrait, r.bestSlope, r.statAtBestSlope);
  if (!(r.slopeAtBestStat > 0))
    fprintf(f, "%s\tNA\tNA\n", r.bestStatTrait);
  else
    fprintf(f, "%s\t%f\t%.2e\n", r.bestStatTrait, r.slopeAtBestStat, r.bestStat);
}
