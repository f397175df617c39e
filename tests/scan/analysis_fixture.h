// Test fixture for the scan's per-marker and per-trait steps: owns the arrays the driver
// would allocate, points the program-wide state at them, and captures the result files.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "scan/scan.h"
#include "ttables/registry.h"

namespace analysis_test {

using Genotype = std::array<float, 3>;
constexpr double NA = -99.99;  // the scan's missing phenotype value

// Flushes and rewinds first, so the read sees every byte written so far, from the start of the
// file.
inline std::string readAll(FILE* f) {
  fflush(f);
  rewind(f);
  std::string s;
  char buf[4096];
  size_t k;
  while ((k = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, k);
  return s;
}

inline void clearTables() { emptyReferenceTables(); }

// Each test starts from the same program-wide settings and from fresh temporary files for the main
// (sF) and summary (sF2) results.
class ScanState : public ::testing::Test {
 protected:
  void SetUp() override {
    statistic = 2;
    stat_lim = 1;
    se_lim = 1e12;
    // Limits are set so that no row is dropped unless a test narrows them.
    slope_lim = 0;
    mac_lim = 0;
    statsonly = info = info2 = hzyg = summary = 0;
    progstep = 0;
    progress = 0;
    progress_block = 0;
    INFOSCORE = -1.0f;
    phenorows = 0;
    phenolength = 0;
    genolength = 0;
    // Files left open by an earlier case are closed before new ones are made.
    closeFiles();
    sF = tmpfile();
    sF2 = tmpfile();
    ASSERT_TRUE(sF && sF2);
    // A default marker identity, so tests set their own only when the row's first columns matter.
    setMarker("rs1", "1", "100", "A", "G");
  }

  // Table-driven tests run SetUp() and TearDown() again for each case.
  void TearDown() override {
    // Globals are cleared because they point into this fixture's vectors, which are freed with it.
    closeFiles();
    gdata = countAA = countAB = countBB = individual = nullptr;
    countAA2 = countAB2 = countBB2 = nullptr;
    phenoMat = nullptr;
    phenoNames = nullptr;
    phenorows = phenolength = genolength = 0;
  }

  static void setMarker(const char* id, const char* chr, const char* pos, const char* a,
                        const char* b) {
    rsnumber = id;
    chrom = chr;
    rsposition = pos;
    alleleA = a;
    alleleB = b;
  }

  // Traits in phenotype-file order: name and one value per individual (NA for missing).
  void setTraits(const std::vector<std::pair<std::string, std::vector<double>>>& traits,
                 int individuals) {
    names_.clear();
    rows_.clear();
    for (const auto& t : traits) {
      // Each name gets its own zeroed, writable buffer, because phenoNames is a table of char*.
      names_.push_back(std::vector<char>(100, 0));
      std::strcpy(names_.back().data(), t.first.c_str());
      rows_.push_back(t.second);
      EXPECT_EQ(static_cast<int>(t.second.size()), individuals);
    }
    nameTable_.clear();
    rowTable_.clear();
    for (auto& n : names_) nameTable_.push_back(n.data());
    for (auto& r : rows_) rowTable_.push_back(r.data());
    // The globals hold raw pointers into names_ and rows_, which must stay unchanged while the
    // scan runs.
    phenoNames = nameTable_.data();
    phenoMat = rowTable_.data();
    phenorows = static_cast<int>(traits.size());
    allocate(individuals);
    // This runs last, once the traits, their count and the per-individual arrays are all in place.
    phenotypesChanged();
  }

  // Loads one marker's genotypes into gdata and runs the per-marker step.
  void runMarker(const std::vector<Genotype>& g) {
    ASSERT_EQ(static_cast<int>(g.size()), phenolength);
    // Value k of individual i goes to gdata[3*i + k]; for example, individual 1's second value
    // goes to gdata[4].
    for (size_t i = 0; i < g.size(); ++i)
      for (int k = 0; k < 3; ++k) gdata[3 * i + k] = g[i][k];
    markerStatistics();
  }

  std::string mainOutput() { return readAll(sF); }
  std::string summaryOutput() { return readAll(sF2); }

 private:
  static void closeFiles() {
    if (sF) fclose(sF);
    if (sF2) fclose(sF2);
    sF = sF2 = nullptr;
  }

  void allocate(int individuals) {
    phenolength = individuals;
    // Three floats per individual: four individuals need twelve.
    genolength = 3 * individuals;
    gdata_.assign(genolength, 0);
    for (auto* v : {&aa_, &ab_, &bb_, &ind_, &aa2_, &ab2_, &bb2_}) v->assign(individuals, 0);
    gdata = gdata_.data();
    countAA = aa_.data();
    countAB = ab_.data();
    countBB = bb_.data();
    individual = ind_.data();
    countAA2 = aa2_.data();
    countAB2 = ab2_.data();
    countBB2 = bb2_.data();
  }

  std::vector<std::vector<char>> names_;
  std::vector<std::vector<double>> rows_;
  std::vector<char*> nameTable_;
  std::vector<double*> rowTable_;
  std::vector<float> gdata_, aa_, ab_, bb_, ind_, aa2_, ab2_, bb2_;
};

}  // namespace analysis_test
