// Layouts of the scan's result files: header lines and row writers. The row writers take the
// marker's fields from the current-marker record of app/globals.h.
#pragma once

#include <cstdio>
#include <string>

extern const char kStatsOnlyHeader[];

// Main-output header of a regression run; statistic 0 = R2, 1 = T, 2 = P.
std::string mainHeader(int statistic, bool info, bool info2);
// Summary-file header.
std::string summaryHeader(int statistic);

// Minor allele frequency of a stats-only row, in float: MAC / (2 ((AA + AB) + BB)).
float minorAlleleFrequency(float mac, float sumAA, float sumAB, float sumBB);

// One genotype-statistics row of a stats-only run. An undefined (NaN) info score is "1".
void writeStatsOnlyRow(FILE* f, float infoScore);

// One regression row for the current marker. Undefined values are NaN: se and infoAll /
// infoPheno when undefined; t and p count as undefined when not above 0.
struct RegressionRow {
  const char* trait = "";
  int n = 0;
  float aa = 0, ab = 0, bb = 0;
  int errors = 0;
  float mac = 0;
  bool withSlope = false;
  double slope = 0, se = 0, r2 = 0, t = 0, p = 0;
  float infoAll = 0, infoPheno = 0;
};
void writeRegressionRow(FILE* f, const RegressionRow& row, int statistic, bool info,
                        bool info2);

// The summary row of the current marker: Marker# and hit count, then the trait of the best
// absolute slope with that slope and its statistic, then the trait of the best statistic with
// its absolute slope and the statistic. A statistic that is undefined (NaN) is "NA".
struct SummaryRow {
  int marker = 0;
  int hits = 0;
  const char* bestSlopeTrait = "";
  double bestSlope = 0, statAtBestSlope = 0;
  const char* bestStatTrait = "";
  double slopeAtBestStat = 0, bestStat = 0;
};
void writeSummaryRow(FILE* f, const SummaryRow& row);
