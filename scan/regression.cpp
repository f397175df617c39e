#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "app/globals.h"
#include "app/workers.h"
#include "scan/genostats.h"
#include "scan/largearrays.h"
#include "scan/markerpass.h"
#include "scan/ols.h"
#include "scan/pvalue.h"
#include "scan/results.h"
#include "scan/scan.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The marker's summary: the trait with the largest absolute slope and the trait with the
// best statistic among the rows written. Only rows with a defined statistic compete for the
// best statistic; an undefined one would otherwise win every P comparison.
struct SummaryTrackers {
  int hits = 0;
  double bestSlope = 0;
  int bestSlopeTrait = 0;
  double statAtBestSlope = -1;
  bool statAtBestSlopeDefined = true;
  double bestStat = 0;
  int bestStatTrait = 0;
  double slopeAtBestStat = 0;
  double seAtBestStat = -1;

  explicit SummaryTrackers(int stat) : bestStat(stat == kStatisticR2 || stat == kStatisticT ? 0 : 2) {}

  void add(int trait, double absSlope, double stat, bool statDefined, double se) {
    ++hits;
    if (absSlope > bestSlope) {
      bestSlopeTrait = trait;
      bestSlope = absSlope;
      statAtBestSlope = stat;
      statAtBestSlopeDefined = statDefined;
    }
    if (!statDefined) return;
    const bool better = statistic == kStatisticR2 || statistic == kStatisticT ? stat > bestStat : stat < bestStat;
    if (better) {
      bestStatTrait = trait;
      slopeAtBestStat = absSlope;
      bestStat = stat;
      seAtBestStat = se;
    }
  }

  bool passes() const {
    if (!(bestSlope >= slope_lim)) return false;
    if (!(se_lim >= seAtBestStat)) return false;
    if (seAtBestStat == -1 && statistic != kStatisticR2) return false;
    if (statistic == kStatisticR2 || statistic == kStatisticT) return bestStat >= stat_lim && bestStat != 0;
    return bestStat <= stat_lim && bestStat != 2;
  }
};

// The phenotype matrix in lanes, built on the first marker after phenotypesChanged() (by the
// main thread before any worker starts): read only while markers are analysed.
struct SharedLanes {
  bool ready = false;
  int64_t generation = 0;  // counts the builds, so that each thread's sums below follow
  LargeArray<double> room;  // blocks * traitLanesRoom(phenolength), set by fillTraitLanes
  std::vector<TraitLanes> blocks;
};

SharedLanes lanes;

// What each block sums over the individuals it uses alone (the phenotype sums and the sums of
// squares about the means), with the set of individuals it was taken over. Each thread keeps
// its own: the sums are what a pass gives anew, whichever markers a thread happened to see.
struct LaneCache {
  int64_t generation = -1;
  std::vector<double> sy;         // blocks * kTraitLanes
  std::vector<int64_t> sySet;     // per block: the set number its sy belongs to, -1 none
  std::vector<double> sstot;      // blocks * kTraitLanes
  std::vector<int64_t> sstotSet;  // per block: the set number its sstot belongs to, -1 none
  std::vector<int> unusable;      // unusable individuals of the current set
  int64_t set = 0;                // number of the current set of unusable individuals
};

thread_local LaneCache cache;

void prepareLanes() {
  const int blocks = (phenorows + kTraitLanes - 1) / kTraitLanes;
  const size_t room = traitLanesRoom(phenolength);
  lanes.room.reset();
  lanes.room = allocateLarge<double>(static_cast<size_t>(blocks) * room);
  if (!lanes.room) throw std::bad_alloc();
  lanes.blocks.assign(blocks, TraitLanes());
  for (int b = 0; b < blocks; ++b) {
    startTraitLanes(std::min(kTraitLanes, phenorows - b * kTraitLanes), phenolength,
                    lanes.room.get() + static_cast<size_t>(b) * room, &lanes.blocks[b]);
  }
  // Megabytes at biobank sizes: filled in parts of individuals on worker threads.
  constexpr int kPart = 1 << 16;
  const int parts = (phenolength + kPart - 1) / kPart;
  const int tasks = blocks * parts;
  struct Present {
    int counts[kTraitLanes] = {};
  };
  std::vector<Present> present(static_cast<size_t>(tasks));
  const int threads = helperThreads(static_cast<long long>(blocks) * phenolength, kPart, tasks);
  {
    // One slot per part: all handed over at once, each the part of its own number.
    SlotWorkers fill(tasks, threads, [&](int k, int) {
      const int b = k / parts, p = k % parts;
      fillTraitLanePart(phenoMat + b * kTraitLanes, na_value, p * kPart, std::min(phenolength, (p + 1) * kPart),
                        &lanes.blocks[b], present[static_cast<size_t>(k)].counts);
    });
    for (int k = 0; k < tasks; ++k) fill.handOver();
    while (fill.oldest() >= 0) fill.release();
  }
  for (int k = 0; k < tasks; ++k)
    for (int l = 0; l < kTraitLanes; ++l) lanes.blocks[k / parts].present[l] += present[static_cast<size_t>(k)].counts[l];
  ++lanes.generation;
  lanes.ready = true;
}

void followLanes() {
  if (cache.generation == lanes.generation) return;
  const size_t blocks = lanes.blocks.size();
  cache.sy.assign(blocks * kTraitLanes, 0);
  cache.sySet.assign(blocks, -1);
  cache.sstot.assign(blocks * kTraitLanes, 0);
  cache.sstotSet.assign(blocks, -1);
  cache.unusable.clear();
  cache.set = 0;
  cache.generation = lanes.generation;
}

// A marker waiting for its passes: the current-marker record moved aside (its arrays swapped
// with the record's, its texts too), and what the passes give it per block.
struct QueuedMarker {
  std::string chrom, rsnumber, rsposition, alleleA, alleleB;
  // Room for the four arrays, left unset: a marker's split fills them before they are read.
  LargeArray<float> own;
  size_t ownSize = 0;
  float *individual = nullptr, *countAA = nullptr, *countAB = nullptr, *countBB = nullptr;
  float AA = 0, AB = 0, BB = 0;
  float totals[3] = {};  // AA, AB and BB side by side
  int XX = 0;
  float MAC = 0, INFOSCORE = 0;
  int progress = 0;
  std::vector<int> unusable;  // unusable individuals
  int64_t set = 0;            // their set's number
  bool syFresh = false;
  std::vector<LaneSums> sums;                            // per block
  std::vector<LineFit> fits;                             // blocks * kTraitLanes
  std::vector<double> ssres, sstot;                      // blocks * kTraitLanes
  std::vector<char> residuals, sstotFresh;               // per group of kLaneGroup blocks

  void fit(int individuals, size_t blocks) {
    const size_t n = static_cast<size_t>(individuals);
    if (ownSize != 4 * n) {
      own = allocateLarge<float>(4 * n);
      if (!own) throw std::bad_alloc();
      ownSize = 4 * n;
    }
    individual = own.get();
    countAA = individual + n;
    countAB = countAA + n;
    countBB = countAB + n;
    sums.resize(blocks);
    fits.resize(blocks * kTraitLanes);
    ssres.resize(blocks * kTraitLanes);
    sstot.resize(blocks * kTraitLanes);
    residuals.resize((blocks + kLaneGroup - 1) / kLaneGroup);
    sstotFresh.resize(residuals.size());
  }
  MarkerView view() const {
    return markerView(rsnumber, chrom, rsposition, alleleA, alleleB, AA, AB, BB, XX, MAC);
  }
};

// The markers of this thread waiting for their passes: up to `capacity` (1: each at once).
struct MarkerQueue {
  int capacity = 1;
  int count = 0;
  QueuedMarker markers[kMarkersAtOnce];
};

thread_local MarkerQueue queue;
thread_local std::vector<int>* analysedLog = nullptr;

// Moves the current marker aside into the queue. Its arrays change places with the queued
// marker's, to be changed back (in reverse order) once the queue has been analysed.
void enqueueCurrent() {
  QueuedMarker& q = queue.markers[queue.count++];
  q.fit(phenolength, lanes.blocks.size());
  std::swap(individual, q.individual);
  std::swap(countAA, q.countAA);
  std::swap(countAB, q.countAB);
  std::swap(countBB, q.countBB);
  if (chrom == "---") chrom = "NA";
  q.chrom.swap(chrom);
  q.rsnumber.swap(rsnumber);
  q.rsposition.swap(rsposition);
  q.alleleA.swap(alleleA);
  q.alleleB.swap(alleleB);
  q.AA = q.totals[0] = AA;
  q.AB = q.totals[1] = AB;
  q.BB = q.totals[2] = BB;
  q.XX = XX;
  q.MAC = MAC;
  q.INFOSCORE = INFOSCORE;
  q.progress = progress;
}

void giveBackArrays() {
  for (int k = queue.count - 1; k >= 0; --k) {
    QueuedMarker& q = queue.markers[k];
    std::swap(individual, q.individual);
    std::swap(countAA, q.countAA);
    std::swap(countAB, q.countAB);
    std::swap(countBB, q.countBB);
  }
}

// Sums that depend only on which individuals are used: a marker with the same unusable
// genotypes as the one before (on this thread) keeps the set number, and the blocks reuse
// what they computed for it.
void noteUnusableSet(QueuedMarker& q) {
  findUnusable(q.individual, phenolength, &q.unusable);
  if (q.unusable != cache.unusable) {
    cache.unusable = q.unusable;
    ++cache.set;
  }
  q.set = cache.set;
}

// Whether every block of the group [start, start + size) holds sums of set; when not, they
// are taken for it (the caller's pass computes them).
bool takeCurrent(std::vector<int64_t>& sets, int start, int size, int64_t set) {
  bool current = true;
  for (int g = 0; g < size; ++g) current = current && sets[start + g] == set;
  if (!current)
    for (int g = 0; g < size; ++g) sets[start + g] = set;
  return current;
}

// After a pass over the group: keeps the sums it took (fresh) in the cache, or gives the
// cached ones to the group; sums(g) is where member g's sums are.
template <typename Sums>
void syncCache(std::vector<double>& values, int start, int size, bool fresh, Sums sums) {
  for (int g = 0; g < size; ++g) {
    double* cached = &values[static_cast<size_t>(start + g) * kTraitLanes];
    double* group = sums(g);
    if (fresh)
      std::copy(group, group + kTraitLanes, cached);
    else
      std::copy(cached, cached + kTraitLanes, group);
  }
}

// The traits of a marker that get this far need the second pass (for R2).
bool needsResiduals(const TraitSums& s, const LineFit& fit) {
  const double absSlope = fit.b < 0 ? -fit.b : fit.b;
  return absSlope >= slope_lim && static_cast<double>(minorAlleleCount(s.aa, s.ab, s.bb)) >= mac_lim && s.n >= 2;
}

// Both passes for the queued markers, a group of blocks at a time.
void runPasses() {
  const bool withInfoPheno = info2 != 0;  // from the accumulate pass's info-score sums
  const int blockCount = static_cast<int>(lanes.blocks.size());
  const int n = queue.count;
  LaneMarker accumulate[kMarkersAtOnce];
  ResidualMarker residual[kMarkersAtOnce];
  QueuedMarker* residualOf[kMarkersAtOnce];
  for (int start = 0; start < blockCount; start += kLaneGroup) {
    const int size = std::min(kLaneGroup, blockCount - start);
    const int group = start / kLaneGroup;
    for (int m = 0; m < n; ++m) {
      QueuedMarker& q = queue.markers[m];
      q.syFresh = !takeCurrent(cache.sySet, start, size, q.set);
      LaneMarker& a = accumulate[m];
      a.x = q.individual;
      a.pAA = q.countAA;
      a.pAB = q.countAB;
      a.pBB = q.countBB;
      a.unusable = q.unusable.data();
      a.unusableCount = static_cast<int>(q.unusable.size());
      a.totals = q.totals;
      a.extras.sy = q.syFresh;
      a.extras.infoSums = withInfoPheno;
      a.out = &q.sums[start];
    }
    accumulateMarkers(&lanes.blocks[start], size, accumulate, n);
    int needing = 0;
    for (int m = 0; m < n; ++m) {
      QueuedMarker& q = queue.markers[m];
      syncCache(cache.sy, start, size, q.syFresh, [&](int g) { return q.sums[start + g].sy; });
      bool need = false;
      for (int b = start; b < start + size; ++b) {
        for (int l = 0; l < kTraitLanes; ++l) {
          const TraitSums s = laneTraitSums(q.sums[b], l);
          LineFit& fit = q.fits[static_cast<size_t>(b) * kTraitLanes + l];
          fit = fitLine(s);
          need = need || (l < lanes.blocks[b].traits && needsResiduals(s, fit));
        }
      }
      q.residuals[group] = need;
      if (!need) continue;
      // Sums of squares about the means are taken anew only for blocks whose set of
      // individuals changed; the others keep what they have.
      q.sstotFresh[group] = !takeCurrent(cache.sstotSet, start, size, q.set);
      ResidualMarker& r = residual[needing];
      r.x = q.individual;
      r.unusableCount = static_cast<int>(q.unusable.size());
      r.fit = reinterpret_cast<const LineFit(*)[kTraitLanes]>(&q.fits[static_cast<size_t>(start) * kTraitLanes]);
      r.sums = &q.sums[start];
      r.total = q.sstotFresh[group] != 0;
      r.ssres = reinterpret_cast<double(*)[kTraitLanes]>(&q.ssres[static_cast<size_t>(start) * kTraitLanes]);
      r.sstot = reinterpret_cast<double(*)[kTraitLanes]>(&q.sstot[static_cast<size_t>(start) * kTraitLanes]);
      residualOf[needing++] = &q;
    }
    if (needing == 0) continue;
    residualMarkers(&lanes.blocks[start], size, residual, needing);
    for (int k = 0; k < needing; ++k) {
      QueuedMarker& q = *residualOf[k];
      syncCache(cache.sstot, start, size, q.sstotFresh[group] != 0,
                [&](int g) { return &q.sstot[static_cast<size_t>(start + g) * kTraitLanes]; });
    }
  }
}

// A marker analysed: the progress line that a run of -show-progress gives after every
// progstep of them, or, on a worker, its number for the main thread to count in order.
void markerAnalysed(int marker) {
  if (analysedLog) {
    analysedLog->push_back(marker);
    return;
  }
  countProgress(marker);
}

// The rows of one queued marker from its passes.
void writeRows(QueuedMarker& q) {
  const MarkerView marker = q.view();
  SummaryTrackers trackers(statistic);
  const bool withInfoPheno = info2 != 0;
  const int blockCount = static_cast<int>(lanes.blocks.size());
  for (int blockIndex = 0; blockIndex < blockCount; ++blockIndex) {
    const TraitLanes& block = lanes.blocks[blockIndex];
    const LaneSums& sums = q.sums[blockIndex];
    const LineFit* fits = &q.fits[static_cast<size_t>(blockIndex) * kTraitLanes];
    const double* ssres = &q.ssres[static_cast<size_t>(blockIndex) * kTraitLanes];
    const double* sstot = &q.sstot[static_cast<size_t>(blockIndex) * kTraitLanes];

    for (int l = 0; l < block.traits; ++l) {
      const int j = blockIndex * kTraitLanes + l;
      const TraitSums s = laneTraitSums(sums, l);
      RegressionRow row;
      row.trait = phenoNames[j];
      row.n = s.n;
      row.aa = s.aa;
      row.ab = s.ab;
      row.bb = s.bb;
      row.errors = s.errors;
      row.infoAll = q.INFOSCORE;
      if (withInfoPheno) row.infoPheno = infoScoreValue(infoScoreFromSums(s.n, sums.infoS[l], sums.infoT[l]));
      row.mac = minorAlleleCount(s.aa, s.ab, s.bb);

      const LineFit fit = fits[l];
      const double absSlope = fit.b < 0 ? -fit.b : fit.b;
      if (!needsResiduals(s, fit)) continue;

      row.r2 = rSquaredFromSums(ssres[l], sstot[l]);
      double stat = row.r2;
      bool statDefined = true;
      double seForLimits = -1;  // an undefined SE is compared as the -1 it stands for
      if (statistic == kStatisticR2) {
        if (!(row.r2 >= stat_lim)) continue;
      } else {
        row.t = row.r2 < 1 ? tStatistic(row.r2, s.n) : 0;
        statDefined = row.t > 0;
        row.se = statDefined ? absSlope / row.t : kNaN;
        if (statDefined) seForLimits = row.se;
        bool statPasses;
        if (statistic == kStatisticT) {
          stat = row.t;
          statPasses = row.t >= stat_lim;
        } else {
          if (statDefined) {
            row.p = pValueFromT(row.t, s.n);
            statPasses = row.p <= stat_lim;
          } else {
            row.p = -1;
            row.t = -1;
            // No P at all: only a limit that every P meets lets the row through.
            statPasses = stat_lim >= 1;
          }
          stat = row.p;
        }
        if (!(statPasses && absSlope >= slope_lim && se_lim >= seForLimits)) continue;
      }

      row.withSlope = row.mac > 0 && fit.b != 0;
      row.slope = fit.b;
      writeRegressionRow(sF, marker, row, statistic, info != 0, withInfoPheno);
      if (summary) trackers.add(j, absSlope, stat, statDefined, statistic == kStatisticR2 ? -1 : seForLimits);
    }
  }

  if (summary && trackers.passes()) {
    SummaryRow r;
    r.marker = q.progress;
    r.hits = trackers.hits;
    r.bestSlopeTrait = phenoNames[trackers.bestSlopeTrait];
    r.bestSlope = trackers.bestSlope;
    r.statAtBestSlope = trackers.statAtBestSlopeDefined ? trackers.statAtBestSlope : kNaN;
    r.bestStatTrait = phenoNames[trackers.bestStatTrait];
    r.slopeAtBestStat = trackers.slopeAtBestStat;
    r.bestStat = trackers.bestStat;
    writeSummaryRow(sF2, marker, r);
  }

  if (progstep != 0) markerAnalysed(q.progress);
}

// Analyses the queued markers, in order.
void runQueue() {
  if (queue.count == 0) return;
  followLanes();
  for (int m = 0; m < queue.count; ++m) noteUnusableSet(queue.markers[m]);
  runPasses();
  for (int m = 0; m < queue.count; ++m) writeRows(queue.markers[m]);
  giveBackArrays();
  queue.count = 0;
}

}  // namespace

void phenotypesChanged() { lanes.ready = false; }

void countProgress(int marker) {
  ++progress_block;
  if (progress_block >= progstep) {
    std::printf("marker %i\n", marker);
    progress_block = 0;
  }
}

void dataAnalysis() {
  if (!lanes.ready) prepareLanes();
  enqueueCurrent();
  if (queue.count >= queue.capacity) runQueue();
}

void analyseInBlocks(int markers, std::vector<int>* analysed) {
  runQueue();
  queue.capacity = std::max(1, std::min(markers, kMarkersAtOnce));
  analysedLog = analysed;
}

void finishAnalyses() { runQueue(); }

void prepareAnalysis() {
  if (!lanes.ready) prepareLanes();
}
