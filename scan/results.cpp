#include "scan/results.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "scan/numtext.h"
#include "scan/scan.h"

MarkerView markerView(const std::string& id, const std::string& chromosome, const std::string& position,
                      const std::string& a, const std::string& b, float aa, float ab, float bb,
                      int errors, float mac) {
  MarkerView m;
  m.id = id.c_str();
  m.chromosome = chromosome.c_str();
  m.position = position.c_str();
  m.alleleA = a.c_str();
  m.alleleB = b.c_str();
  m.aa = aa;
  m.ab = ab;
  m.bb = bb;
  m.errors = errors;
  m.mac = mac;
  return m;
}

MarkerView currentMarker() {
  return markerView(rsnumber, chrom, rsposition, alleleA, alleleB, AA, AB, BB, XX, MAC);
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

thread_local RowText row;  // each worker thread writes rows of its own

// What the columns of each layout read.
struct MainArgs {
  const MarkerView& m;
  const RegressionRow& r;
};
struct StatsOnlyArgs {
  const MarkerView& m;
  float info;
};
struct SummaryArgs {
  const MarkerView& m;
  const SummaryRow& r;
};

// The runs a column appears in: the statistics it belongs to, and the info choices it needs.
constexpr unsigned kR2 = 1, kT = 2, kP = 4, kAnyStatistic = 7, kInfo = 8, kInfo2 = 16;

// One column of a layout: its header word (null: the statistic's name), when it appears, the
// text it holds in a main-output row without a slope (null: its value as usual), and how its
// value is written.
template <class Args>
struct Column {
  const char* name;
  unsigned when;
  const char* noSlope;
  void (*put)(RowText&, const Args&);
};

void fixedOrNA(RowText& o, double v, bool defined) {
  if (defined)
    o.fixed(v);
  else
    o.text("NA");
}

void scientificOrNA(RowText& o, double v, int digits, bool defined) {
  if (defined)
    o.scientific(v, digits);
  else
    o.text("NA");
}

double widen(float v) { return static_cast<double>(v); }

// The main output of a regression run. Undefined values are NaN: se and the info scores;
// t and p count as undefined when not above 0.
const Column<MainArgs> kMainLayout[] = {
    {"Marker", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.text(a.m.id); }},
    {"Chromosome", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.text(a.m.chromosome); }},
    {"Position", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.text(a.m.position); }},
    {"AlleleA", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.text(a.m.alleleA); }},
    {"AlleleB", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.text(a.m.alleleB); }},
    {"Pheno", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.text(a.r.trait); }},
    {"PhenoCount", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.integer(a.r.n); }},
    {"AA_all", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.m.aa)); }},
    {"AB_all", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.m.ab)); }},
    {"BB_all", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.m.bb)); }},
    {"GEN_all_err", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.integer(a.m.errors); }},
    {"MAC_all", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.m.mac)); }},
    {"AA_pheno", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.r.aa)); }},
    {"AB_pheno", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.r.ab)); }},
    {"BB_pheno", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.r.bb)); }},
    {"GEN_pheno_err", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.integer(a.r.errors); }},
    {"MAC_pheno", kAnyStatistic, nullptr, [](RowText& o, const MainArgs& a) { o.fixed(widen(a.r.mac)); }},
    {"Slope", kAnyStatistic, "NA", [](RowText& o, const MainArgs& a) { o.fixed(a.r.slope); }},
    {"SEslope", kT | kP, "NA",
     [](RowText& o, const MainArgs& a) { fixedOrNA(o, a.r.se, !std::isnan(a.r.se)); }},
    {"R2", kAnyStatistic, "NA",
     [](RowText& o, const MainArgs& a) { scientificOrNA(o, a.r.r2, 3, a.r.r2 > 0); }},
    {"T", kT | kP, "NA", [](RowText& o, const MainArgs& a) { fixedOrNA(o, a.r.t, a.r.t > 0); }},
    {"P", kP, "NA", [](RowText& o, const MainArgs& a) { scientificOrNA(o, a.r.p, 2, a.r.p > 0); }},
    {"Info_all", kAnyStatistic | kInfo, "1",
     [](RowText& o, const MainArgs& a) { fixedOrNA(o, widen(a.r.infoAll), !std::isnan(a.r.infoAll)); }},
    {"Info_pheno", kAnyStatistic | kInfo2, "1",
     [](RowText& o, const MainArgs& a) { fixedOrNA(o, widen(a.r.infoPheno), !std::isnan(a.r.infoPheno)); }},
};

// A stats-only run's rows. No usable genotype leaves 0/0: no frequency; an undefined info
// score reads "1".
const Column<StatsOnlyArgs> kStatsOnlyLayout[] = {
    {"Marker", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.text(a.m.id); }},
    {"Chromosome", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.text(a.m.chromosome); }},
    {"Position", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.text(a.m.position); }},
    {"AlleleA", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.text(a.m.alleleA); }},
    {"AlleleB", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.text(a.m.alleleB); }},
    {"AA_all", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.fixed(widen(a.m.aa)); }},
    {"AB_all", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.fixed(widen(a.m.ab)); }},
    {"BB_all", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.fixed(widen(a.m.bb)); }},
    {"GEN_all_err", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.integer(a.m.errors); }},
    {"MAC_all", kAnyStatistic, nullptr, [](RowText& o, const StatsOnlyArgs& a) { o.fixed(widen(a.m.mac)); }},
    {"MAF_all", kAnyStatistic, nullptr,
     [](RowText& o, const StatsOnlyArgs& a) {
       const float maf = minorAlleleFrequency(a.m.mac, a.m.aa, a.m.ab, a.m.bb);
       fixedOrNA(o, widen(maf), !std::isnan(maf));
     }},
    {"Info_all", kAnyStatistic, nullptr,
     [](RowText& o, const StatsOnlyArgs& a) {
       if (std::isnan(a.info))
         o.text("1");
       else
         o.fixed(widen(a.info));
     }},
};

// The summary file: the trait of the best absolute slope with that slope and its statistic,
// then the trait of the best statistic with its absolute slope and the statistic. A slope
// that is not above 0 leaves both of its numbers "NA"; so does an undefined (NaN) statistic.
const Column<SummaryArgs> kSummaryLayout[] = {
    {"Chromosome", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.m.chromosome); }},
    {"Position", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.m.position); }},
    {"AlleleA", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.m.alleleA); }},
    {"AlleleB", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.m.alleleB); }},
    {"Marker", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.m.id); }},
    {"Marker#", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.integer(a.r.marker); }},
    {"Hits", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.integer(a.r.hits); }},
    {"BestAbsSlope", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.r.bestSlopeTrait); }},
    {"slope", kAnyStatistic, nullptr,
     [](RowText& o, const SummaryArgs& a) { fixedOrNA(o, a.r.bestSlope, a.r.bestSlope > 0); }},
    {nullptr, kAnyStatistic, nullptr,
     [](RowText& o, const SummaryArgs& a) {
       scientificOrNA(o, a.r.statAtBestSlope, 2, a.r.bestSlope > 0 && !std::isnan(a.r.statAtBestSlope));
     }},
    {"BestStat", kAnyStatistic, nullptr, [](RowText& o, const SummaryArgs& a) { o.text(a.r.bestStatTrait); }},
    {"slope", kAnyStatistic, nullptr,
     [](RowText& o, const SummaryArgs& a) { fixedOrNA(o, a.r.slopeAtBestStat, a.r.slopeAtBestStat > 0); }},
    {nullptr, kAnyStatistic, nullptr,
     [](RowText& o, const SummaryArgs& a) { scientificOrNA(o, a.r.bestStat, 2, a.r.slopeAtBestStat > 0); }},
};

const char* statisticName(int statistic) {
  switch (statistic) {
    case kStatisticR2: return "R2";
    case kStatisticT: return "T";
    default: return "P";
  }
}

unsigned runBits(int statistic, bool info, bool info2) {
  return (statistic == kStatisticR2 ? kR2 : statistic == kStatisticT ? kT : kP) | (info ? kInfo : 0) |
         (info2 ? kInfo2 : 0);
}

// The columns of a layout that appear in a run.
template <class Args, size_t N>
std::vector<const Column<Args>*> columnsOf(const Column<Args> (&layout)[N], unsigned run) {
  std::vector<const Column<Args>*> columns;
  for (const Column<Args>& c : layout) {
    const unsigned needs = c.when & (kInfo | kInfo2);
    if ((c.when & run & kAnyStatistic) != 0 && (needs & run) == needs) columns.push_back(&c);
  }
  return columns;
}

template <class Args>
std::string headerOf(const std::vector<const Column<Args>*>& columns, int statistic) {
  std::string h;
  for (const Column<Args>* c : columns) {
    if (!h.empty()) h += '\t';
    h += c->name ? c->name : statisticName(statistic);
  }
  return h + "\n";
}

// The main output's columns for a run, found once per choice of statistic and info columns.
const std::vector<const Column<MainArgs>*>& mainColumns(int statistic, bool info, bool info2) {
  static std::vector<const Column<MainArgs>*> found[3][4];
  static bool ready[3][4] = {};
  const int s = statistic == kStatisticR2 ? 0 : statistic == kStatisticT ? 1 : 2;
  const int i = (info ? 1 : 0) + (info2 ? 2 : 0);
  if (!ready[s][i]) {
    found[s][i] = columnsOf(kMainLayout, runBits(statistic, info, info2));
    ready[s][i] = true;
  }
  return found[s][i];
}

size_t markerTextSize(const MarkerView& m) {
  return std::strlen(m.id) + std::strlen(m.chromosome) + std::strlen(m.position) +
         std::strlen(m.alleleA) + std::strlen(m.alleleB);
}

// One row: the columns' values (or, without a slope, their noSlope texts) between tabs.
// Hot: once per written row; the column list is fixed for the run.
template <class Args>
void writeRow(FILE* f, const std::vector<const Column<Args>*>& columns, const Args& a, bool noSlope,
              size_t textBytes) {
  row.start(textBytes + 64, columns.size());
  bool first = true;
  for (const Column<Args>* c : columns) {
    if (!first) row.put('\t');
    first = false;
    if (noSlope && c->noSlope)
      row.text(c->noSlope);
    else
      c->put(row, a);
  }
  row.put('\n');
  row.write(f);
}

}  // namespace

std::string mainHeader(int statistic, bool info, bool info2) {
  return headerOf(mainColumns(statistic, info, info2), statistic);
}

std::string statsOnlyHeader() { return headerOf(columnsOf(kStatsOnlyLayout, kAnyStatistic), 0); }

std::string summaryHeader(int statistic) {
  return headerOf(columnsOf(kSummaryLayout, kAnyStatistic), statistic);
}

void writeStatsOnlyRow(FILE* f, const MarkerView& m, float infoScore) {
  static const std::vector<const Column<StatsOnlyArgs>*> columns = columnsOf(kStatsOnlyLayout, kAnyStatistic);
  writeRow(f, columns, StatsOnlyArgs{m, infoScore}, false, markerTextSize(m));
}

void statsOnly() { writeStatsOnlyRow(sF, currentMarker(), INFOSCORE); }

void writeRegressionRow(FILE* f, const MarkerView& m, const RegressionRow& r, int statistic, bool info,
                        bool info2) {
  writeRow(f, mainColumns(statistic, info, info2), MainArgs{m, r}, !r.withSlope,
           markerTextSize(m) + std::strlen(r.trait));
}

void writeSummaryRow(FILE* f, const MarkerView& m, const SummaryRow& r) {
  static const std::vector<const Column<SummaryArgs>*> columns = columnsOf(kSummaryLayout, kAnyStatistic);
  writeRow(f, columns, SummaryArgs{m, r}, false,
           markerTextSize(m) + std::strlen(r.bestSlopeTrait) + std::strlen(r.bestStatTrait));
}
