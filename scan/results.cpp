#include "scan/results.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "scan/numtext.h"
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
  // The phenotypes are in memory by now; the per-trait passes take their own copy from them.
  phenotypesChanged();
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

namespace {

// One result row, built in one buffer and handed to stdio in one piece. The buffer grows to
// the longest row once and is reused, so rows allocate nothing.
class RowText {
 public:
  // Room for `numbers` numbers and `text` bytes of fields and separators.
  void start(size_t text, size_t numbers) {
    const size_t need = text + numbers * kNumberRoom + 64;
    if (buffer_.size() < need) buffer_.resize(need);
    end_ = buffer_.data();
  }
  void text(const char* s) {
    const size_t n = std::strlen(s);
    std::memcpy(end_, s, n);
    end_ += n;
  }
  void put(char c) { *end_++ = c; }
  void fixed(double v) {
    // A value too large for the fast path may take more room than a number is given.
    if (!(std::fabs(v) < 1099511627776.0)) reserve(kFixedRoomHuge);
    end_ = appendFixed(end_, v);
  }
  void scientific(double v, int digits) { end_ = appendScientific(end_, v, digits); }
  void integer(int v) { end_ = appendInt(end_, v); }
  void write(FILE* f) { fwrite(buffer_.data(), 1, static_cast<size_t>(end_ - buffer_.data()), f); }

 private:
  void reserve(size_t more) {
    const size_t used = static_cast<size_t>(end_ - buffer_.data());
    if (buffer_.size() - used < more + kNumberRoom * 24) {
      buffer_.resize(buffer_.size() + more + kNumberRoom * 24);
      end_ = buffer_.data() + used;
    }
  }

  std::vector<char> buffer_;
  char* end_ = nullptr;
};

RowText row;

// Marker texts are written up to a zero byte, as "%s" wrote them.
size_t markerTextSize() {
  return std::strlen(rsnumber.c_str()) + std::strlen(chrom.c_str()) +
         std::strlen(rsposition.c_str()) + std::strlen(alleleA.c_str()) +
         std::strlen(alleleB.c_str());
}

}  // namespace

void writeStatsOnlyRow(FILE* f, float infoScore) {
  row.start(markerTextSize() + 32, 8);
  row.text(rsnumber.c_str());
  row.put('\t');
  row.text(chrom.c_str());
  row.put('\t');
  row.text(rsposition.c_str());
  row.put('\t');
  row.text(alleleA.c_str());
  row.put('\t');
  row.text(alleleB.c_str());
  row.put('\t');
  row.fixed(static_cast<double>(AA));
  row.put('\t');
  row.fixed(static_cast<double>(AB));
  row.put('\t');
  row.fixed(static_cast<double>(BB));
  row.put('\t');
  row.integer(XX);
  row.put('\t');
  row.fixed(static_cast<double>(MAC));
  row.put('\t');
  // No usable genotype leaves 0/0: no frequency.
  const float maf = minorAlleleFrequency(MAC, AA, AB, BB);
  if (std::isnan(maf)) {
    row.text("NA\t");
  } else {
    row.fixed(static_cast<double>(maf));
    row.put('\t');
  }
  if (std::isnan(infoScore)) {
    row.text("1\n");
  } else {
    row.fixed(static_cast<double>(infoScore));
    row.put('\n');
  }
  row.write(f);
}

void statsOnly() { writeStatsOnlyRow(sF, INFOSCORE); }

namespace {

void putInfo(float score) {
  if (std::isnan(score)) {
    row.text("\tNA");
  } else {
    row.put('\t');
    row.fixed(static_cast<double>(score));
  }
}

}  // namespace

void writeRegressionRow(FILE* f, const RegressionRow& r, int statistic, bool info, bool info2) {
  row.start(markerTextSize() + std::strlen(r.trait) + 64, 20);
  row.text(rsnumber.c_str());
  row.put('\t');
  row.text(chrom.c_str());
  row.put('\t');
  row.text(rsposition.c_str());
  row.put('\t');
  row.text(alleleA.c_str());
  row.put('\t');
  row.text(alleleB.c_str());
  row.put('\t');
  row.text(r.trait);
  row.put('\t');
  row.integer(r.n);
  row.put('\t');
  row.fixed(static_cast<double>(AA));
  row.put('\t');
  row.fixed(static_cast<double>(AB));
  row.put('\t');
  row.fixed(static_cast<double>(BB));
  row.put('\t');
  row.integer(XX);
  row.put('\t');
  row.fixed(static_cast<double>(MAC));
  row.put('\t');
  row.fixed(static_cast<double>(r.aa));
  row.put('\t');
  row.fixed(static_cast<double>(r.ab));
  row.put('\t');
  row.fixed(static_cast<double>(r.bb));
  row.put('\t');
  row.integer(r.errors);
  row.put('\t');
  row.fixed(static_cast<double>(r.mac));
  row.put('\t');
  if (!r.withSlope) {
    // Slope, R2 and the statistic's columns are NA; the info columns read "1".
    static const char* const tails[3][4] = {
        {"NA\tNA\n", "NA\tNA\t1\n", "NA\tNA\t1\n", "NA\tNA\t1\t1\n"},
        {"NA\tNA\tNA\tNA\n", "NA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\t1\n",
         "NA\tNA\tNA\tNA\t1\t1\n"},
        {"NA\tNA\tNA\tNA\tNA\n", "NA\tNA\tNA\tNA\tNA\t1\n", "NA\tNA\tNA\tNA\tNA\t1\n",
         "NA\tNA\tNA\tNA\tNA\t1\t1\n"}};
    const int s = statistic == 0 ? 0 : statistic == 1 ? 1 : 2;
    row.text(tails[s][(info ? 1 : 0) + (info2 ? 2 : 0)]);
    row.write(f);
    return;
  }
  row.fixed(r.slope);
  if (statistic != 0) {
    if (std::isnan(r.se)) {
      row.text("\tNA");
    } else {
      row.put('\t');
      row.fixed(r.se);
    }
  }
  if (r.r2 > 0) {
    row.put('\t');
    row.scientific(r.r2, 3);
  } else {
    row.text("\tNA");
  }
  if (statistic != 0) {
    if (r.t > 0) {
      row.put('\t');
      row.fixed(r.t);
    } else {
      row.text("\tNA");
    }
  }
  if (statistic != 0 && statistic != 1) {
    if (r.p > 0) {
      row.put('\t');
      row.scientific(r.p, 2);
    } else {
      row.text("\tNA");
    }
  }
  if (info) putInfo(r.infoAll);
  if (info2) putInfo(r.infoPheno);
  row.put('\n');
  row.write(f);
}

void writeSummaryRow(FILE* f, const SummaryRow& r) {
  row.start(markerTextSize() + std::strlen(r.bestSlopeTrait) + std::strlen(r.bestStatTrait) + 64,
            8);
  row.text(chrom.c_str());
  row.put('\t');
  row.text(rsposition.c_str());
  row.put('\t');
  row.text(alleleA.c_str());
  row.put('\t');
  row.text(alleleB.c_str());
  row.put('\t');
  row.text(rsnumber.c_str());
  row.put('\t');
  row.integer(r.marker);
  row.put('\t');
  row.integer(r.hits);
  row.put('\t');
  row.text(r.bestSlopeTrait);
  row.put('\t');
  if (!(r.bestSlope > 0)) {
    row.text("NA\tNA\t");
  } else if (std::isnan(r.statAtBestSlope)) {
    row.fixed(r.bestSlope);
    row.text("\tNA\t");
  } else {
    row.fixed(r.bestSlope);
    row.put('\t');
    row.scientific(r.statAtBestSlope, 2);
    row.put('\t');
  }
  row.text(r.bestStatTrait);
  row.put('\t');
  if (!(r.slopeAtBestStat > 0)) {
    row.text("NA\tNA\n");
  } else {
    row.fixed(r.slopeAtBestStat);
    row.put('\t');
    row.scientific(r.bestStat, 2);
    row.put('\n');
  }
  row.write(f);
}
