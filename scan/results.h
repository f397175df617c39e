// The scan's result files. Each layout (main output, stats-only output, summary file) is
// described once, as a list of columns; its header line and rows come from that list. The
// row writers write what they are given: a view of the marker and the row's own values.
#pragma once

#include <cstdio>
#include <string>

// The marker's fields as the rows write them. Texts are written up to their first zero byte.
struct MarkerView {
  const char* id = "";
  const char* chromosome = "";
  const char* position = "";
  const char* alleleA = "";
  const char* alleleB = "";
  float aa = 0, ab = 0, bb = 0;  // genotype sums over the usable genotypes
  int errors = 0;                // unusable genotypes
  float mac = 0;                 // minor allele count
};

// The view of a marker record: its texts and genotype statistics.
MarkerView markerView(const std::string& id, const std::string& chromosome, const std::string& position,
                      const std::string& alleleA, const std::string& alleleB, float aa, float ab,
                      float bb, int errors, float mac);
// The view of the current-marker record of app/globals.h.
MarkerView currentMarker();

// Header lines; statistic is one of the kStatistic values of app/globals.h.
std::string mainHeader(int statistic, bool info, bool info2);
std::string statsOnlyHeader();
std::string summaryHeader(int statistic);

// Minor allele frequency of a stats-only row, in float: MAC / (2 ((AA + AB) + BB)).
float minorAlleleFrequency(float mac, float sumAA, float sumAB, float sumBB);

// One genotype-statistics row of a stats-only run. An undefined (NaN) info score is "1".
void writeStatsOnlyRow(FILE* f, const MarkerView& marker, float infoScore);

// One regression row of the marker. Undefined values are NaN: se and infoAll /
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
// Without a slope (withSlope false), the slope, SE, R2, T and P columns read "NA" and the
// info columns "1".
void writeRegressionRow(FILE* f, const MarkerView& marker, const RegressionRow& row, int statistic,
                        bool info, bool info2);

// The summary row of the marker: Marker# and hit count, then the trait of the best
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
void writeSummaryRow(FILE* f, const MarkerView& marker, const SummaryRow& row);
