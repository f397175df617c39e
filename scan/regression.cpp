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

// The phenotype matrix in lanes, and each block's sums of squares about the trait means
// with the set of individuals they were taken over. Built on the first marker after
// phenotypesChanged().
struct LaneState {
  bool ready = false;
  std::vector<double> y;  // blocks * phenolength * kTraitLanes
  std::vector<TraitLanes> blocks;
  std::vector<double> sstot;        // blocks * kTraitLanes
  std::vector<int64_t> sstotSet;    // per block: the set number its sstot belongs to, -1 none
  std::vector<int> unusable;        // unusable individuals of the current set
  std::vector<int> scratch;
  int64_t set = 0;                  // number of the current set of unusable individuals
};

LaneState lanes;

void prepareLanes() {
  const int blocks = (phenorows + kTraitLanes - 1) / kTraitLanes;
  lanes.y.assign(static_cast<size_t>(blocks) * phenolength * kTraitLanes, 0);
  lanes.blocks.assign(blocks, TraitLanes());
  for (int b = 0; b < blocks; ++b) {
    TraitLanes& t = lanes.blocks[b];
    t.y = lanes.y.data() + static_cast<size_t>(b) * phenolength * kTraitLanes;
    fillTraitLanes(phenoMat + b * kTraitLanes, std::min(kTraitLanes, phenorows - b * kTraitLanes),
                   phenolength, na_value, &t);
  }
  lanes.sstot.assign(static_cast<size_t>(blocks) * kTraitLanes, 0);
  lanes.sstotSet.assign(blocks, -1);
  lanes.unusable.clear();
  lanes.set = 0;
  lanes.ready = true;
}

// The sums of squares about the means depend only on which individuals are used: a marker
// with the same unusable genotypes as the one before keeps the set number, and the blocks
// reuse what they computed for it.
void noteUnusableSet() {
  lanes.scratch.clear();
  for (int i = 0; i < phenolength; ++i)
    if (individual[i] == -1) lanes.scratch.push_back(i);
  if (lanes.scratch != lanes.unusable) {
    lanes.unusable.swap(lanes.scratch);
    ++lanes.set;
  }
}

}  // namespace

void phenotypesChanged() { lanes.ready = false; }

void dataAnalysis() {
  if (chrom == "---") chrom = "NA";
  const MarkerView marker = currentMarker();
  SummaryTrackers trackers(statistic);
  const bool pack = info2 != 0;
  if (!lanes.ready) prepareLanes();
  noteUnusableSet();

  LaneSums sums;
  LineFit fits[kTraitLanes];
  double ssres[kTraitLanes], sstot[kTraitLanes];
  for (size_t blockIndex = 0; blockIndex < lanes.blocks.size(); ++blockIndex) {
    const TraitLanes& block = lanes.blocks[blockIndex];
    accumulateLanes(block, individual, countAA, countAB, countBB, lanes.unusable.data(),
                    static_cast<int>(lanes.unusable.size()), pack, &sums);
    for (int l = 0; l < kTraitLanes; ++l) fits[l] = fitLine(laneTraitSums(sums, l));
    bool residuals = false;  // the second pass runs once per block, when a trait needs R2

    for (int l = 0; l < block.traits; ++l) {
      const int j = static_cast<int>(blockIndex) * kTraitLanes + l;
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

      if (!residuals) {
        double* cached = &lanes.sstot[blockIndex * kTraitLanes];
        const bool reuse = lanes.sstotSet[blockIndex] == lanes.set;
        residualLanes(block, individual, fits, sums, !reuse, ssres, sstot);
        if (reuse) {
          std::copy(cached, cached + kTraitLanes, sstot);
        } else {
          std::copy(sstot, sstot + kTraitLanes, cached);
          lanes.sstotSet[blockIndex] = lanes.set;
        }
        residuals = true;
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
