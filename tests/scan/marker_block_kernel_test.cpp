// The passes over several markers at once against the one-marker passes, bit for bit: every
// sum of every marker and trait, across tile boundaries, for groups of one to three blocks,
// narrow last blocks, each choice of extras, markers whose unusable genotypes are skipped or
// masked, and blocks with every phenotype present, which take the genotype totals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "scan/genostats.h"
#include "scan/ols.h"

namespace {

constexpr double NA = -99.99;

template <class T>
bool same(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct Genotypes {
  std::vector<float> pAA, pAB, pBB, x;
  std::vector<int> unusable;
  float totals[3] = {};  // of the usable genotypes, in order, as splitGenotypes adds them
};

Genotypes makeGenotypes(int n, double unusableShare, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(0, 1);
  Genotypes g;
  g.pAA.resize(n);
  g.pAB.resize(n);
  g.pBB.resize(n);
  g.x.resize(n);
  for (int i = 0; i < n; ++i) {
    g.pAA[i] = static_cast<float>(std::round(u(rng) * 500) / 1000);
    g.pAB[i] = static_cast<float>(std::round(u(rng) * 500) / 1000);
    g.pBB[i] = 1.0f - g.pAA[i] - g.pAB[i];
    if (u(rng) < unusableShare) g.pAA[i] = g.pAB[i] = g.pBB[i] = 0;
    g.x[i] = usableGenotype(g.pAA[i], g.pAB[i], g.pBB[i]) ? genotypeDosage(g.pAB[i], g.pBB[i], false) : -1;
    if (g.x[i] == -1) {
      g.unusable.push_back(i);
    } else {
      g.totals[0] += g.pAA[i];
      g.totals[1] += g.pAB[i];
      g.totals[2] += g.pBB[i];
    }
  }
  return g;
}

void expectSameSums(const LaneSums& got, const LaneSums& want, bool withSy) {
  for (int l = 0; l < kTraitLanes; ++l) {
    SCOPED_TRACE(l);
    EXPECT_EQ(got.n[l], want.n[l]);
    EXPECT_EQ(got.errors[l], want.errors[l]);
    EXPECT_TRUE(same(got.aa[l], want.aa[l]) && same(got.ab[l], want.ab[l]) && same(got.bb[l], want.bb[l]));
    EXPECT_TRUE(same(got.sx[l], want.sx[l]) && same(got.sxy[l], want.sxy[l]) && same(got.sxx[l], want.sxx[l]));
    if (withSy) {
      EXPECT_TRUE(same(got.sy[l], want.sy[l]));
    }
    EXPECT_TRUE(same(got.infoS[l], want.infoS[l]) && same(got.infoT[l], want.infoT[l]));
  }
}

TEST(MarkerBlockKernel, SeveralMarkersGiveTheOneMarkerSumsBitForBit) {
  struct Case {
    int individuals;  // across tiles: fewer than one, several and a partial last
    int blocks;       // in the group
    int lastTraits;   // traits of the last block: 1 and 2 take the narrow passes
    int markers;
    bool allPresent;  // no phenotype missing: the blocks take the genotype totals
  };
  const Case cases[] = {
      {7, 1, 4, 1, false},
      {kTileIndividuals, 2, 2, 3, false},
      {2 * kTileIndividuals + 333, 3, 1, kMarkersAtOnce, false},
      {3 * kTileIndividuals + 1, 3, 4, 5, false},
      {2 * kTileIndividuals + 5, 2, 1, 6, true},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.individuals << " individuals, " << c.blocks << " blocks, "
                                    << c.markers << " markers");
    std::mt19937 rng(seed++);
    std::uniform_real_distribution<double> u(0, 1);
    const int n = c.individuals;
    // Phenotypes: some missing (unless all present), a negative zero, one NaN.
    const int traits = (c.blocks - 1) * kTraitLanes + c.lastTraits;
    std::vector<std::vector<double>> y(traits, std::vector<double>(n));
    for (auto& row : y)
      for (double& v : row) {
        const double r = u(rng);
        v = r < 0.1 && !c.allPresent ? NA : r < 0.11 ? -0.0 : 3 * u(rng) - 1;
      }
    y[0][n / 2] = std::nan("");
    std::vector<const double*> rows;
    for (const auto& r : y) rows.push_back(r.data());
    std::vector<std::vector<double>> rooms(c.blocks, std::vector<double>(traitLanesRoom(n)));
    std::vector<TraitLanes> blocks(c.blocks);
    for (int b = 0; b < c.blocks; ++b) {
      const int t = b == c.blocks - 1 ? c.lastTraits : kTraitLanes;
      fillTraitLanes(rows.data() + b * kTraitLanes, t, n, NA, rooms[b].data(), &blocks[b]);
    }

    std::vector<Genotypes> markers;
    // None unusable, a few (the passes skip them) and many (the passes mask them).
    const double shares[] = {0.0, 0.02, 0.6};
    for (int m = 0; m < c.markers; ++m) markers.push_back(makeGenotypes(n, shares[m % 3], rng));

    for (const LaneExtras extras : {LaneExtras{true, false}, LaneExtras{true, true}, LaneExtras{false, true}}) {
      SCOPED_TRACE(testing::Message() << "sy " << extras.sy << ", info sums " << extras.infoSums);
      // The one-marker passes.
      std::vector<std::vector<LaneSums>> want(c.markers, std::vector<LaneSums>(c.blocks));
      std::vector<std::vector<LaneSums>> got(c.markers, std::vector<LaneSums>(c.blocks));
      std::vector<LaneMarker> lanes(c.markers);
      for (int m = 0; m < c.markers; ++m) {
        const Genotypes& g = markers[m];
        // Without the phenotype sums both leave sy as they find it.
        for (int b = 0; b < c.blocks; ++b)
          for (int l = 0; l < kTraitLanes; ++l) want[m][b].sy[l] = got[m][b].sy[l] = 0.25 * (m + b + l);
        accumulateBlocks(blocks.data(), c.blocks, g.x.data(), g.pAA.data(), g.pAB.data(), g.pBB.data(),
                         g.unusable.data(), static_cast<int>(g.unusable.size()), extras, want[m].data());
        LaneMarker& k = lanes[m];
        k.x = g.x.data();
        k.pAA = g.pAA.data();
        k.pAB = g.pAB.data();
        k.pBB = g.pBB.data();
        k.unusable = g.unusable.data();
        k.unusableCount = static_cast<int>(g.unusable.size());
        k.totals = g.totals;
        k.extras = extras;
        k.out = got[m].data();
      }
      accumulateMarkers(blocks.data(), c.blocks, lanes.data(), c.markers);
      for (int m = 0; m < c.markers; ++m)
        for (int b = 0; b < c.blocks; ++b) {
          SCOPED_TRACE(testing::Message() << "marker " << m << ", block " << b);
          expectSameSums(got[m][b], want[m][b], true);
        }

      // The second pass, with and without the sums about the means, for markers in a row.
      for (const bool total : {true, false}) {
        SCOPED_TRACE(testing::Message() << "total " << total);
        std::vector<std::vector<LineFit>> fits(c.markers, std::vector<LineFit>(c.blocks * kTraitLanes));
        std::vector<std::vector<double>> wantRes(c.markers, std::vector<double>(c.blocks * kTraitLanes)),
            wantTot = wantRes, gotRes = wantRes, gotTot = wantRes;
        std::vector<ResidualMarker> residual(c.markers);
        for (int m = 0; m < c.markers; ++m) {
          for (int b = 0; b < c.blocks; ++b)
            for (int l = 0; l < kTraitLanes; ++l) fits[m][b * kTraitLanes + l] = fitLine(laneTraitSums(want[m][b], l));
          auto rowsOf = [](std::vector<double>& v) { return reinterpret_cast<double(*)[kTraitLanes]>(v.data()); };
          const auto* fit = reinterpret_cast<const LineFit(*)[kTraitLanes]>(fits[m].data());
          residualLaneGroup(blocks.data(), c.blocks, markers[m].x.data(), fit, want[m].data(), total,
                            rowsOf(wantRes[m]), rowsOf(wantTot[m]));
          residual[m] = ResidualMarker{markers[m].x.data(), fit, want[m].data(), total, rowsOf(gotRes[m]),
                                       rowsOf(gotTot[m]), static_cast<int>(markers[m].unusable.size())};
        }
        residualMarkers(blocks.data(), c.blocks, residual.data(), c.markers);
        for (int m = 0; m < c.markers; ++m)
          for (int k = 0; k < c.blocks * kTraitLanes; ++k) {
            EXPECT_TRUE(same(gotRes[m][k], wantRes[m][k])) << "marker " << m << ", lane " << k;
            if (total) {
              EXPECT_TRUE(same(gotTot[m][k], wantTot[m][k])) << "marker " << m << ", lane " << k;
            }
          }
      }
    }
  }
}

}  // namespace
