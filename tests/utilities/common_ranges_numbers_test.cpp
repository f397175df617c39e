// Column ranges and the numbers the utility modes read and write as Qt does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "utilities/columnrange.h"
#include "utilities/numbers.h"

namespace {

// Items are separated by commas or semicolons; each is a number, a start-end pair, or a pair with
// one side missing, which reads as 0. An item with two dashes is dropped, text that is no integer
// reads as 0, blanks are ignored, and a high-to-low pair is kept as given, so "1-2-3,4" yields
// only {4, 4}.
TEST(ColumnRanges, ItemSyntax) {
  struct Case {
    const char* value;
    ColumnRanges ranges;
  } cases[] = {
      {"3", {{3, 3}}},
      {"2-5", {{2, 5}}},
      {"-3", {{0, 3}}},
      {"3-", {{3, 0}}},
      {"", {{0, 0}}},
      {"1-2-3", {}},
      {"1-2-3,4", {{4, 4}}},
      {"2-4;7", {{2, 4}, {7, 7}}},
      {"5,1", {{5, 5}, {1, 1}}},
      {"1,", {{1, 1}, {0, 0}}},
      {";;", {{0, 0}, {0, 0}, {0, 0}}},
      {"x", {{0, 0}}},
      {"x-4", {{0, 4}}},
      {"5-3", {{5, 3}}},
      {" 2 - 4", {{2, 4}}},
      {"1.5", {{0, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseRanges(c.value), c.ranges) << c.value;
}

TEST(ColumnRanges, SelectionAndClamping) {
  // "5-4" is a reversed pair and "-1" reads as 0 to 1.
  const ColumnRanges ranges = parseRanges("2-3,5-4,-1,7");
  std::vector<int> selected;
  for (int n = -1; n <= 8; ++n)
    if (selects(ranges, n)) selected.push_back(n);
  // Checking -1 through 8: "-1" gives 0 and 1, "2-3" gives 2 and 3, "7" gives 7; the reversed
  // "5-4" selects neither 4 nor 5.
  EXPECT_EQ(selected, (std::vector<int>{0, 1, 2, 3, 7}));

  // Only ends are limited: a range that starts beyond the width selects nothing.
  ColumnRanges clamped = parseRanges("2-9,8,7-9,5,1-3");
  // Every end above 5 is lowered to 5 while starts stay, so {8, 5} and {7, 5} begin after they end
  // and select nothing.
  clampEnds(clamped, 5);
  EXPECT_EQ(clamped, (ColumnRanges{{2, 5}, {8, 5}, {7, 5}, {5, 5}, {1, 3}}));
  // The empty value parses to {0, 0}, which does not select column 1.
  EXPECT_FALSE(selects(parseRanges(""), 0 + 1));
}

// Blanks around the number, a plus sign and leading zeros are accepted; decimals, exponents, hex
// and trailing text fail, and 2147483648, one past the int maximum, fails with value 0.
TEST(Numbers, IntegersReadAsQtDoes) {
  struct Case {
    const char* text;
    int value;
    bool ok;
  } cases[] = {
      {"5", 5, true},          {" 5", 5, true},       {"5 ", 5, true},      {"+3", 3, true},
      {"-12", -12, true},      {"007", 7, true},      {"", 0, false},       {"x", 0, false},
      {"1.5", 0, false},       {"1e3", 0, false},     {"0x10", 0, false},   {"5a", 0, false},
      {"2147483647", 2147483647, true},               {"2147483648", 0, false},
  };
  for (const Case& c : cases) {
    // ok starts at the opposite of the expected result, so a pass shows that readInt set it.
    bool ok = !c.ok;
    EXPECT_EQ(readInt(c.text, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// "nan", "inf" and a bare leading or trailing point are accepted; overflow gives a signed infinity
// with ok false, underflow gives 0 with ok false, and "Infinity", a comma point and hex are
// rejected.
TEST(Numbers, RealsReadAsQtDoes) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* text;
    double value;  // NaN stands for NaN
    bool ok;
  } cases[] = {
      {"2.5", 2.5, true},    {" 5", 5, true},        {"5 ", 5, true},      {"-1e-3", -0.001, true},
      {"2.5E3", 2500, true}, {".5", 0.5, true},      {"1.", 1, true},      {"+3", 3, true},
      {"nan", NAN, true},    {"NaN", NAN, true},     {"inf", inf, true},   {"-inf", -inf, true},
      {"1e400", inf, false}, {"-1e400", -inf, false}, {"1e-400", 0, false}, {"", 0, false},
      {"abc", 0, false},     {"1,5", 0, false},      {"0x10", 0, false},   {"Infinity", 0, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    const double v = readReal(c.text, &ok);
    // NaN never compares equal to itself, so the NaN case is checked with isnan.
    if (std::isnan(c.value))
      EXPECT_TRUE(std::isnan(v)) << c.text;
    else
      EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

// formatReal keeps six significant digits, switches to exponent form when the exponent is below -4
// or at least 6, and drops trailing zeros; 999999.5 rounds to seven digits' worth and so prints as
// 1e+06.
TEST(Numbers, RealsWrittenAsPercentG) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {2.5, "2.5"},           {1234567, "1.23457e+06"}, {0.00001, "1e-05"},    {3.0, "3"},
      {0.0, "0"},             {-0.0, "-0"},             {NAN, "nan"},          {-NAN, "-nan"},
      {INFINITY, "inf"},      {-INFINITY, "-inf"},      {0.0001, "0.0001"},    {123456, "123456"},
      {999999.5, "1e+06"},    {0.1 + 0.2, "0.3"},       {-1.5e-300, "-1.5e-300"},
      {1e100, "1e+100"},      {0.000123456789, "0.000123457"}, {100, "100"},
      {4.9e-324, "4.94066e-324"},
  };
  for (const Case& c : cases) {
    char printed[64];
    // snprintf gives a second reference, so the expected texts must also agree with this
    // platform's C library.
    snprintf(printed, sizeof printed, "%g", c.value);
    EXPECT_EQ(formatReal(c.value).toStdString(), c.text);
    EXPECT_EQ(formatReal(c.value).toStdString(), printed);
  }
}

}  // namespace
