#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "ttables/tools/known_rows.h"
#include "ttables/ttables.h"

namespace {

struct Family {
  int df;
  void (*build)();
  QList<double>* p;
  QList<double>* t;
};

const Family kFamily[] = {
    {10, df10, &p10, &t10},          {20, df20, &p20, &t20},
    {40, df40, &p40, &t40},          {65, df65, &p65, &t65},
    {100, df100, &p100, &t100},      {150, df150, &p150, &t150},
    {250, df250, &p250, &t250},      {500, df500, &p500, &t500},
    {1000, df1000, &p1000, &t1000},  {5000, df5000, &p5000, &t5000},
    {10000, df10000, &p10000, &t10000}, {50000, df50000, &p50000, &t50000},
};

const Family& member(int df) {
  for (const Family& f : kFamily)
    if (f.df == df) return f;
  std::abort();
}

double dec(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class Tables : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Family& f : kFamily) {
      f.p->clear();
      f.t->clear();
    }
    for (const Family& f : kFamily) f.build();
  }
  void TearDown() override {
    for (const Family& f : kFamily) {
      f.p->clear();
      f.t->clear();
    }
  }
};

TEST_F(Tables, EveryTableHas942RowsWithSentinelAndOrigin) {
  for (const Family& f : kFamily) {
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
  std::vector<std::string> grid = {"-1", "1"};
  const char* mantissa[] = {"9", "8.5", "8", "7.5", "7", "6.5", "6", "5.5", "5",
                            "4.5", "4", "3.5", "3", "2.5", "2", "1.5", "1"};
  for (int k = 1; k <= 50; ++k)
    for (const char* m : mantissa) grid.push_back(std::string(m) + "E-" + std::to_string(k));
  for (int k = 51; k <= 100; ++k) grid.push_back("1E-" + std::to_string(k));
  for (int k = 105; k <= 300; k += 5) grid.push_back("1E-" + std::to_string(k));
  ASSERT_EQ(grid.size(), 942u);

  for (const Family& f : kFamily) {
    SCOPED_TRACE(f.df);
    for (int r = 0; r < 942; ++r) {
      ASSERT_TRUE(sameBits(f.p->at(r), dec(grid[r]))) << "row " << r;
      ASSERT_TRUE(sameBits(f.p->at(r), p10.at(r))) << "row " << r;
    }
  }
}

TEST_F(Tables, KnownRows) {
  for (const KnownRow& k : kKnownRows) {
    const Family& f = member(k.df);
    SCOPED_TRACE(testing::Message() << k.df << " df, row " << k.row);
    EXPECT_EQ(f.p->at(k.row), dec(k.p));
    EXPECT_EQ(f.t->at(k.row), dec(k.t));
  }
}

TEST_F(Tables, PFallsAndTRisesStrictly) {
  for (const Family& f : kFamily) {
    SCOPED_TRACE(f.df);
    for (int r = 2; r < 942; ++r) {
      ASSERT_LT(f.p->at(r), f.p->at(r - 1)) << "row " << r;
      ASSERT_GT(f.t->at(r), f.t->at(r - 1)) << "row " << r;
    }
    EXPECT_EQ(f.p->at(941), 1e-300);
  }
}

// More degrees of freedom, thinner tails: in every row t falls from table to table.
TEST_F(Tables, TFallsWithDegreesOfFreedom) {
  for (size_t i = 1; i < sizeof kFamily / sizeof kFamily[0]; ++i) {
    SCOPED_TRACE(kFamily[i].df);
    for (int r = 2; r < 942; ++r)
      ASSERT_LT(kFamily[i].t->at(r), kFamily[i - 1].t->at(r)) << "row " << r;
  }
  EXPECT_EQ(t10.at(941), 2.748591e+30);
}

TEST(TableBuilders, ASecondCallAppendsASecondRun) {
  for (const Family& f : kFamily) {
    SCOPED_TRACE(f.df);
    f.p->clear();
    f.t->clear();
    f.build();
    f.build();
    ASSERT_EQ(f.p->size(), 1884);
    ASSERT_EQ(f.t->size(), 1884);
    EXPECT_TRUE(f.p->mid(0, 942) == f.p->mid(942));
    EXPECT_TRUE(f.t->mid(0, 942) == f.t->mid(942));
    EXPECT_EQ(f.t->at(942), -1.0);
    f.p->clear();
    f.t->clear();
  }
}

}  // namespace
