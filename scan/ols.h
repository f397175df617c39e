// The least-squares kernel of the scan: one trait regressed on one marker's dosages, with an
// intercept. Sums run in individual order in double precision; the result files depend on it.
#pragma once

#include <cstddef>

// Sums over the individuals used for one trait (phenotype present, genotype usable).
struct TraitSums {
  int n = 0;       // individuals used
  int errors = 0;  // phenotype present, genotype unusable
  float aa = 0, ab = 0, bb = 0;  // genotype probability sums, in float
  double sx = 0, sy = 0, sxy = 0, sxx = 0;
};

struct LineFit {
  double b = 0;  // slope
  double a = 0;  // intercept
};

// True when n*Sxx - Sx*Sx is zero up to rounding: |n*Sxx - Sx*Sx| <= max(2n DBL_EPSILON,
// 1e-12) n*Sxx, which covers the rounding of the double sums and dosages a few float units
// apart (all dosages equal, nominally).
bool flatDosage(double n, double sxx, double denominator);

// Slope and intercept. A flat dosage (Sx = 0, or a denominator that is zero up to rounding)
// gives slope 0 and the mean as intercept.
LineFit fitLine(const TraitSums& s);

// t statistic of the slope from R2 and n: sqrt(R2) * sqrt((n - 2) / (1 - R2)); 0 for a
// perfect fit and whenever R2 is not below 1 (NaN included).
double tStatistic(double r2, int n);

// ---------------------------------------------------------------------------------------------
// Several traits at once, one trait per lane. Every lane adds its individuals in order in
// double precision exactly as accumulateTrait and rSquared do, so it gives their results bit
// for bit: a missing phenotype or an unused lane adds +0.0, which changes no sum that starts
// at +0.0 (a sum of such terms can never become -0.0).
constexpr int kTraitLanes = 4;

// Phenotypes of up to kTraitLanes traits, individual-major with the lane fastest, so that one
// pass over the individuals serves every trait of the block. Lanes beyond `traits` are missing.
// The masks are kept beside the values, so that the passes load a lane's mask instead of
// comparing with the missing value each time.
struct TraitLanes {
  int traits = 0;
  int count = 0;
  int stride = kTraitLanes;  // lanes stored per individual: 2 for a block of at most two traits
  double* y = nullptr;     // count * kTraitLanes phenotypes, a missing one as +0.0
  double* mask = nullptr;  // count * kTraitLanes: all bits set where the phenotype is present
  int present[kTraitLanes] = {};  // phenotypes present per lane
};

// Room, in doubles, that fillTraitLanes takes for count individuals.
constexpr size_t traitLanesRoom(int count) { return static_cast<size_t>(count) * 2 * kTraitLanes; }

// Sets up block in room (traitLanesRoom(count) doubles, owned by the caller) from
// rows[0..traits), each `count` values; a value equal to missing is a missing phenotype.
void fillTraitLanes(const double* const* rows, int traits, int count, double missing, double* room,
                    TraitLanes* block);

// fillTraitLanes in parts, so that several threads can fill one block: startTraitLanes sets up
// the block as fillTraitLanes would; fillTraitLanePart fills individuals [begin, end) of it and
// adds the phenotypes present there to present.
void startTraitLanes(int traits, int count, double* room, TraitLanes* block);
void fillTraitLanePart(const double* const* rows, double missing, int begin, int end, TraitLanes* block,
                       int (&present)[kTraitLanes]);

struct LaneSums {
  int n[kTraitLanes];
  int errors[kTraitLanes];
  float aa[kTraitLanes], ab[kTraitLanes], bb[kTraitLanes];
  double sx[kTraitLanes], sy[kTraitLanes], sxy[kTraitLanes], sxx[kTraitLanes];
  // Info-score sums over the individuals used (S and T of infoScoreFromSums), when asked for.
  float infoS[kTraitLanes], infoT[kTraitLanes];
};

// What a pass sums besides what it always does.
struct LaneExtras {
  bool sy = true;         // the phenotype sums (they depend only on the individuals used)
  bool infoSums = false;  // the info-score sums
};

// Most blocks of one call: the residual pass takes them side by side, the accumulate pass
// one after another.
constexpr int kLaneGroup = 3;

// The sums of one lane, as accumulateTrait returns them.
TraitSums laneTraitSums(const LaneSums& sums, int lane);

// rSquared's result from its two sums.
double rSquaredFromSums(double ssres, double sstot);

// ---------------------------------------------------------------------------------------------
// Several markers at once over the same blocks (at most kLaneGroup): the passes go through
// the individuals a tile at a time, every marker taking its turn on a tile while the tile's
// lanes are in the cache, so that the phenotype lanes are read once per pass for all the
// markers rather than once per marker. Each sum still adds its individuals in order: every
// marker's results are those of the one-marker passes (test references, below), bit for bit.
constexpr int kMarkersAtOnce = 16;      // most markers in one call
constexpr int kTileIndividuals = 1024;  // a tile: 64 KB of lanes per block

// One marker of accumulateMarkers: its genotypes as accumulateBlocks takes them, and its
// sums, one per block.
struct LaneMarker {
  const float* x = nullptr;
  const float *pAA = nullptr, *pAB = nullptr, *pBB = nullptr;
  const int* unusable = nullptr;
  int unusableCount = 0;
  // The sums of pAA, pAB and pBB over the usable genotypes, added in float in individual order
  // (splitGenotypes' totals), or null. They are the sums of every lane whose phenotypes are
  // all present, which then takes them rather than adding them up again.
  const float* totals = nullptr;
  LaneExtras extras;
  LaneSums* out = nullptr;
};
// accumulateBlocks for each of markerCount markers.
void accumulateMarkers(const TraitLanes* blocks, int count, const LaneMarker* markers, int markerCount);

// One marker of residualMarkers: as residualLaneGroup takes them, one entry per block.
struct ResidualMarker {
  const float* x = nullptr;
  const LineFit (*fit)[kTraitLanes] = nullptr;
  const LaneSums* sums = nullptr;
  bool total = false;
  double (*ssres)[kTraitLanes] = nullptr;
  double (*sstot)[kTraitLanes] = nullptr;
  int unusableCount = 0;  // dosages of -1 among x
};
// residualLaneGroup for each of markerCount markers (at most kMarkersAtOnce).
void residualMarkers(const TraitLanes* blocks, int count, const ResidualMarker* markers, int markerCount);

// ---------------------------------------------------------------------------------------------
// Test references, with no caller in the program: the scan runs accumulateMarkers and
// residualMarkers, which the tests hold bit for bit to these one-marker passes, and those in
// turn to the plain loops of accumulateTrait and rSquared.

// One pass over `count` individuals: y the phenotype values (`missing` marks a missing one),
// x the dosages (-1 marks an unusable genotype), pAA/pAB/pBB the genotype probabilities.
// When packAA is not null, the probabilities of the individuals used are also stored in
// packAA/packAB/packBB from entry 0.
TraitSums accumulateTrait(const double* y, const float* x, const float* pAA, const float* pAB,
                          const float* pBB, int count, double missing, float* packAA,
                          float* packAB, float* packBB);

// R2 over the same individuals as accumulateTrait: 0 when the phenotype does not vary or the
// fit is worse than the mean; NaN stays NaN.
double rSquared(const double* y, const float* x, int count, double missing, LineFit fit,
                const TraitSums& s);

// accumulateTrait for every lane; with extras.infoSums also the info-score sums of the
// individuals each lane uses (what infoScore gives over accumulateTrait's packed
// probabilities). Without extras.sy the sy sums are left as they are. unusable lists the
// unusable genotypes (x = -1), in any order.
void accumulateLanes(const TraitLanes& block, const float* x, const float* pAA, const float* pAB,
                     const float* pBB, const int* unusable, int unusableCount, LaneExtras extras,
                     LaneSums* out);

// accumulateLanes for `count` blocks (at most kLaneGroup) that share the genotypes, a pass
// over the individuals per block.
void accumulateBlocks(const TraitLanes* blocks, int count, const float* x, const float* pAA,
                      const float* pAB, const float* pBB, const int* unusable, int unusableCount,
                      LaneExtras extras, LaneSums* out);

// The residual sum of squares of rSquared for every lane; with total also the sum of squares
// about each lane's mean (sy / n), which depends only on the individuals used.
void residualLanes(const TraitLanes& block, const float* x, const LineFit (&fit)[kTraitLanes],
                   const LaneSums& sums, bool total, double (&ssres)[kTraitLanes],
                   double (&sstot)[kTraitLanes]);

// residualLanes for `count` blocks (at most kLaneGroup) in one pass; fit, sums, ssres and
// sstot hold one entry per block.
void residualLaneGroup(const TraitLanes* blocks, int count, const float* x,
                       const LineFit (*fit)[kTraitLanes], const LaneSums* sums, bool total,
                       double (*ssres)[kTraitLanes], double (*sstot)[kTraitLanes]);
