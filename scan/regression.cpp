#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "app/globals.h"
#include "scan/genostats.h"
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

  explicit SummaryTrackers(int stat) : bestStat(stat == 0 || stat == 1 ? 0 : 2) {}

  void add(int trait, double absSlope, double stat, bool statDefined, double se) {
    ++hits;
    if (absSlope > bestSlope) {
      bestSlopeTrait = trait;
      bestSlope = absSlope;
      statAtBestSlope = stat;
      statAtBestSlopeDefined = statDefined;
    }
    if (!statDefined) return;
    const bool better = statistic == 0 || statistic == 1 ? stat > bestStat : stat < bestStat;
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
    if (seAtBestStat == -1 && statistic != 0) return false;
    if (statistic == 0 || statistic == 1) return bestStat >= stat_lim && bestStat != 0;
    return bestStat <= stat_lim && bestStat != 2;
  }
};

// The phenotype matrix in lanes, and what each block sums over the individuals it uses alone
// (the phenotype sums and the sums of squares about the means), with the set of individuals
// it was taken over. Built on the first marker after phenotypesChanged().
struct LaneState {
  bool ready = false;
  std::vector<double> room;  // blocks * traitLanesRoom(phenolength)
  std::vector<TraitLanes> blocks;
  std::vector<double> sy;           // blocks * kTraitLanes
  std::vector<int64_t> sySet;       // per block: the set number its sy belongs to, -1 none
  std::vector<double> sstot;        // blocks * kTraitLanes
  std::vector<int64_t> sstotSet;    // per block: the set number its sstot belongs to, -1 none
  std::vector<int> unusable;        // unusable individuals of the current set
  std::vector<int> scratch;
  int64_t set = 0;                  // number of the current set of unusable individuals
};

LaneState lanes;

void prepareLanes() {
  const int blocks = (phenorows + kTraitLanes - 1) / kTraitLanes;
  const size_t room = traitLanesRoom(phenolength);
  lanes.room.assign(static_cast<size_t>(blocks) * room, 0);
  lanes.blocks.assign(blocks, TraitLanes());
  for (int b = 0; b < blocks; ++b) {
    fillTraitLanes(phenoMat + b * kTraitLanes, std::min(kTraitLanes, phenorows - b * kTraitLanes),
                   phenolength, na_value, lanes.room.data() + static_cast<size_t>(b) * room,
                   &lanes.blocks[b]);
  }
  lanes.sy.assign(static_cast<size_t>(blocks) * kTraitLanes, 0);
  lanes.sySet.assign(blocks, -1);
  lanes.sstot.assign(static_cast<size_t>(blocks) * kTraitLanes, 0);
  lanes.sstotSet.assign(blocks, -1);
  lanes.unusable.clear();
  lanes.set = 0;
  lanes.ready = true;
}

// Sums that depend only on which individuals are used: a marker with the same unusable
// genotypes as the one before keeps the set number, and the blocks reuse what they computed
// for it.
void noteUnusableSet() {
  lanes.scratch.clear();
  for (int i = 0; i < phenolength; ++i)
    if (individual[i] == -1) lanes.scratch.push_back(i);
  if (lanes.scratch != lanes.unusable) {
    lanes.unusable.swap(lanes.scratch);
    ++lanes.set;
  }
}

// Whether every block of the group [start, start + size) holds sums of the current set.
bool groupCurrent(const std::vector<int64_t>& sets, int start, int size) {
  for (int g = 0; g < size; ++g)
    if (sets[start + g] != lanes.set) return false;
  return true;
}

// After a pass over the group: keeps the sums it took (fresh) in the cache, or gives the
// cached ones to the group; sums(g) is where member g's sums are.
template <typename Sums>
void syncCache(std::vector<double>& cache, std::vector<int64_t>& sets, int start, int size,
               bool fresh, Sums sums) {
  for (int g = 0; g < size; ++g) {
    double* cached = &cache[static_cast<size_t>(start + g) * kTraitLanes];
    double* group = sums(g);
    if (fresh) {
      std::copy(group, group + kTraitLanes, cached);
      sets[start + g] = lanes.set;
    } else {
      std::copy(cached, cached + kTraitLanes, group);
    }
  }
}

}  // namespace

void phenotypesChanged() { lanes.ready = false; }

void dataAnalysis() {
  if (chrom == "---") chrom = "NA";
  const MarkerView marker = currentMarker();
  SummaryTrackers trackers(statistic);
  const bool pack = info2 != 0;
  bool groupResiduals = false;  // the group's second pass has run
  if (!lanes.ready) prepareLanes();
  noteUnusableSet();

  // Blocks go through the passes in groups that share one pass over the individuals.
  LaneSums groupSums[kLaneGroup];
  LineFit groupFits[kLaneGroup][kTraitLanes];
  double groupRes[kLaneGroup][kTraitLanes], groupTot[kLaneGroup][kTraitLanes];
  const int blockCount = static_cast<int>(lanes.blocks.size());
  for (int blockIndex = 0; blockIndex < blockCount; ++blockIndex) {
    const int member = blockIndex % kLaneGroup;
    const int groupStart = blockIndex - member;
    const int groupSize = std::min(kLaneGroup, blockCount - groupStart);
    if (member == 0) {
      LaneExtras extras;
      extras.sy = !groupCurrent(lanes.sySet, groupStart, groupSize);
      extras.infoSums = pack;
      accumulateLaneGroup(&lanes.blocks[groupStart], groupSize, individual, countAA, countAB,
                          countBB, lanes.unusable.data(), static_cast<int>(lanes.unusable.size()),
                          extras, groupSums);
      syncCache(lanes.sy, lanes.sySet, groupStart, groupSize, extras.sy,
                [&](int g) { return groupSums[g].sy; });
      for (int g = 0; g < groupSize; ++g)
        for (int l = 0; l < kTraitLanes; ++l) groupFits[g][l] = fitLine(laneTraitSums(groupSums[g], l));
    }
    const TraitLanes& block = lanes.blocks[blockIndex];
    const LaneSums& sums = groupSums[member];
    const LineFit* fits = groupFits[member];
    const double* ssres = groupRes[member];
    const double* sstot = groupTot[member];
    // The second pass runs once per group, when a trait of the group needs R2.
    if (member == 0) groupResiduals = false;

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
      row.infoAll = INFOSCORE;
      if (pack) row.infoPheno = infoScoreValue(infoScoreFromSums(s.n, sums.infoS[l], sums.infoT[l]));
      row.mac = minorAlleleCount(s.aa, s.ab, s.bb);

      const LineFit fit = fits[l];
      const double absSlope = fit.b < 0 ? -fit.b : fit.b;
      if (!(absSlope >= slope_lim)) continue;
      if (!(static_cast<double>(row.mac) >= mac_lim)) continue;
      if (!(s.n >= 2)) continue;

      if (!groupResiduals) {
        // Sums of squares about the means are taken anew only for blocks whose set of
        // individuals changed; the others keep what they have.
        const bool fresh = !groupCurrent(lanes.sstotSet, groupStart, groupSize);
        residualLaneGroup(&lanes.blocks[groupStart], groupSize, individual, groupFits, groupSums,
                          fresh, groupRes, groupTot);
        syncCache(lanes.sstot, lanes.sstotSet, groupStart, groupSize, fresh,
                  [&](int g) { return groupTot[g]; });
        groupResiduals = true;
      }
      row.r2 = rSquaredFromSums(ssres[l], sstot[l]);
      double stat = row.r2;
      bool statDefined = true;
      double seForLimits = -1;  // an undefined SE is compared as the -1 it stands for
      if (statistic == 0) {
        if (!(row.r2 >= stat_lim)) continue;
      } else {
        row.t = row.r2 < 1 ? tStatistic(row.r2, s.n) : 0;
        statDefined = row.t > 0;
        row.se = statDefined ? absSlope / row.t : kNaN;
        if (statDefined) seForLimits = row.se;
        bool statPasses;
        if (statistic == 1) {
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
      writeRegressionRow(sF, marker, row, statistic, info != 0, pack);
      if (summary) trackers.add(j, absSlope, stat, statDefined, statistic == 0 ? -1 : seForLimits);
    }
  }

  if (summary && trackers.passes()) {
    SummaryRow r;
    r.marker = progress;
    r.hits = trackers.hits;
    r.bestSlopeTrait = phenoNames[trackers.bestSlopeTrait];
    r.bestSlope = trackers.bestSlope;
    r.statAtBestSlope = trackers.statAtBestSlopeDefined ? trackers.statAtBestSlope : kNaN;
    r.bestStatTrait = phenoNames[trackers.bestStatTrait];
    r.slopeAtBestStat = trackers.slopeAtBestStat;
    r.bestStat = trackers.bestStat;
    writeSummaryRow(sF2, marker, r);
  }

  if (progstep != 0) {
    ++progress_block;
    if (progress_block >= progstep) {
      std::printf("marker %i\n", progress);
      progress_block = 0;
    }
  }
}
