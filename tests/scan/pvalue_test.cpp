// P values from the t tables: which table serves n, interpolation between rows, the floor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "scan/pvalue.h"
#include "ttables/registry.h"

namespace {

class PValue : public ::testing::Test {
 protected:
  void SetUp() override {
    emptyReferenceTables();
    buildReferenceTables();
  }
  void TearDown() override { emptyReferenceTables(); }
};

struct Choice {
  int n;
  const QList<double>* p;
  const QList<double>* t;
};

// A T equal to the t of row j (1 to 940) gives that row's p exactly, and only in the table the
// row belongs to, so every row also tells which table serves n.
TEST_F(PValue, TableIsChosenByTheNumberOfIndividuals) {
  const Choice cases[] = {
      {2, &p10, &t10},          {12, &p10, &t10},         {13, &p20, &t20},
      {22, &p20, &t20},         {23, &p40, &t40},         {42, &p40, &t40},
      {43, &p65, &t65},         {67, &p65, &t65},         {68, &p100, &t100},
      {102, &p100, &t100},      {103, &p150, &t150},      {152, &p150, &t150},
      {153, &p250, &t250},      {252, &p250, &t250},      {253, &p500, &t500},
      {502, &p500, &t500},      {503, &p1000, &t1000},    {1002, &p1000, &t1000},
      {1003, &p5000, &t5000},   {5002, &p5000, &t5000},   {5003, &p10000, &t10000},
      {10002, &p10000, &t10000}, {10003, &p50000, &t50000}, {2000000, &p50000, &t50000},
  };
  for (const Choice& c : cases) {
    for (int row = 1; row <= 940; ++row)
      ASSERT_EQ(pValueFromT(c.t->at(row), c.n), c.p->at(row)) << "n " << c.n << " row " << row;
  }
}

std::string e2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2e", v);
  return buf;
}

TEST_F(PValue, InterpolatesLinearlyBetweenRows) {
  const double between = pValueFromT(2.5, 12);  // rows p 0.035 (t 2.437472) and 0.03 (t 2.527484)
  EXPECT_NEAR(between, 0.0315267, 5e-8);
  EXPECT_EQ(e2(between), "3.15e-02");
  EXPECT_NEAR(pValueFromT(0.1, 12), 0.922415, 5e-7);
  EXPECT_EQ(pValueFromT(2.228139, 12), 0.05);  // rows 1 (p 1, t 0) and 2 (p 0.9)
  const double tiny = pValueFromT(1e-9, 50000);
  EXPECT_LT(tiny, 1.0);
  EXPECT_GT(tiny, 0.9999999);
}

TEST_F(PValue, AtOrBeyondTheLastRowGivesTheFloor) {
  EXPECT_EQ(pValueFromT(37.32206, 10003), 1e-300);
  EXPECT_EQ(pValueFromT(1e6, 50000), 1e-300);
  EXPECT_EQ(pValueFromT(2.748591e+30, 12), 1e-300);
  EXPECT_EQ(pValueFromT(HUGE_VAL, 12), 1e-300);
  const double below = pValueFromT(std::nextafter(37.32206, 0.0), 10003);
  EXPECT_GT(below, 1e-300);
  EXPECT_LT(below, 1e-295);
}

}  // namespace
