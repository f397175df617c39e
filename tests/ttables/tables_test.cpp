// The built-in t tables: their shape, the p grid, known rows and monotone columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/globals.h"
#include "ttables/tools/known_rows.h"
#include "ttables/registry.h"

namespace {

// Linear search by df. When no table has that df, it aborts the whole test binary rather than
// failing one test.
const ReferenceTable& member(int df) {
  for (const ReferenceTable& f : kReferenceTables)
    if (f.df == df) return f;
  std::abort();
}

// `strtod` rounds the decimal text to the nearest double, which is the value the grid test
// expects. Text that is not a number gives 0.
double dec(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Unlike ==, this tells -0.0 from 0.0, so the tables must hold exactly these bits.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Tables : public ::testing::Test {
 protected:
  // Emptied first because building appends to the lists (see ASecondCallAppendsASecondRun).
  // Without this, lists left over from another test would hold 1884 rows.
  void SetUp() override {
    emptyReferenceTables();
    buildReferenceTables();
  }
  void TearDown() override { emptyReferenceTables(); }
};

TEST_F(Tables, EveryTableHas942RowsWithSentinelAndOrigin) {
  for (const ReferenceTable& f : kReferenceTables) {
    SCOPED_TRACE(f.df);
    ASSERT_EQ(f.p->size(), 942);
    ASSERT_EQ(f.t->size(), 942);
    EXPECT_EQ(f.p->at(0), -1.0);
    EXPECT_EQ(f.t->at(0), -1.0);
    EXPECT_EQ(f.p->at(1), 1.0);
    EXPECT_EQ(f.t->at(1), 0.0);
  }
}

// The p grid, written out from its description: each value the double nearest to the decimal.
TEST_F(Tables, PColumnIsTheDecimalGridInEveryTableBitForBit) {
  // The grid has 2 sentinel and origin rows, 50 decades of 17 mantissas (850 rows), 50 rows for
  // 1E-51 to 1E-100, and 40 rows for 1E-105 to 1E-300 in steps of 5: 942 in all.
  std::vector<std::string> grid = {"-1", "1"};
  const char* mantissa[] = {"9", "8.5", "8", "7.5", "7", "6.5", "6", "5.5", "5",
                            "4.5", "4", "3.5", "3", "2.5", "2", "1.5", "1"};
  for (int k = 1; k <= 50; ++k)
    for (const char* m : mantissa) grid.push_back(std::string(m) + "E-" + std::to_string(k));
  for (int k = 51; k <= 100; ++k) grid.push_back("1E-" + std::to_string(k));
  for (int k = 105; k <= 300; k += 5) grid.push_back("1E-" + std::to_string(k));
  ASSERT_EQ(grid.size(), 942u);

  for (const ReferenceTable& f : kReferenceTables) {
    SCOPED_TRACE(f.df);
    for (int r = 0; r < 942; ++r) {
      ASSERT_TRUE(sameBits(f.p->at(r), dec(grid[r]))) << "row " << r;
      // The p column of every table must also equal, bit for bit, the p column of the 10 df table.
      ASSERT_TRUE(sameBits(f.p->at(r), p10.at(r))) << "row " << r;
    }
  }
}

TEST_F(Tables, KnownRows) {
  for (const KnownRow& k : kKnownRows) {
    const ReferenceTable& f = member(k.df);
    SCOPED_TRACE(testing::Message() << k.df << " df, row " << k.row);
    EXPECT_EQ(f.p->at(k.row), dec(k.p));
    EXPECT_EQ(f.t->at(k.row), dec(k.t));
  }
}

TEST_F(Tables, PFallsAndTRisesStrictly) {
  for (const ReferenceTable& f : kReferenceTables) {
    SCOPED_TRACE(f.df);
    // Starts at 2 because row 0 holds the -1 sentinel, which is below row 1 in both columns.
    for (int r = 2; r < 942; ++r) {
      ASSERT_LT(f.p->at(r), f.p->at(r - 1)) << "row " << r;
      ASSERT_GT(f.t->at(r), f.t->at(r - 1)) << "row " << r;
    }
    EXPECT_EQ(f.p->at(941), 1e-300);
  }
}

// More degrees of freedom, thinner tails: in every row t falls from table to table.
TEST_F(Tables, TFallsWithDegreesOfFreedom) {
  // Each table is compared with the one listed before it, so this requires `kReferenceTables` to
  // be listed in rising degrees of freedom.
  for (size_t i = 1; i < std::size(kReferenceTables); ++i) {
    SCOPED_TRACE(kReferenceTables[i].df);
    for (int r = 2; r < 942; ++r)
      ASSERT_LT(kReferenceTables[i].t->at(r), kReferenceTables[i - 1].t->at(r)) << "row " << r;
  }
  EXPECT_EQ(t10.at(941), 2.748591e+30);
}

// The scan empties the tables at its end; a list left out would keep 942 rows for the next run.
TEST(TableBuilders, EmptyingClearsAllTwentyFourLists) {
  // The 24 lists are named one by one instead of read through `kReferenceTables`, so each is
  // checked directly.
  buildReferenceTables();
  emptyReferenceTables();
  for (const QList<double>* list : {&p10, &p20, &p40, &p65, &p100, &p150, &p250, &p500, &p1000,
                                    &p5000, &p10000, &p50000, &t10, &t20, &t40, &t65, &t100,
                                    &t150, &t250, &t500, &t1000, &t5000, &t10000, &t50000})
    EXPECT_TRUE(list->isEmpty());
}

TEST(TableBuilders, ASecondCallAppendsASecondRun) {
  for (const ReferenceTable& f : kReferenceTables) {
    SCOPED_TRACE(f.df);
    // This test has no fixture, so it clears each pair before building and again afterwards,
    // leaving nothing behind for later tests.
    f.p->clear();
    f.t->clear();
    f.build();
    f.build();
    ASSERT_EQ(f.p->size(), 1884);
    ASSERT_EQ(f.t->size(), 1884);
    EXPECT_TRUE(f.p->mid(0, 942) == f.p->mid(942));
    EXPECT_TRUE(f.t->mid(0, 942) == f.t->mid(942));
    // Row 942 starts the second run, so it holds the -1 sentinel again.
    EXPECT_EQ(f.t->at(942), -1.0);
    f.p->clear();
    f.t->clear();
  }
}

}  // namespace
