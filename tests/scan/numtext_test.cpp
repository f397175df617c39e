// The row formatter against snprintf itself, on values of every kind: all exponents, the
// ranges result rows carry, exact ties of the last digit, NaN, infinities, zeros, subnormals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "scan/numtext.h"

namespace {

std::vector<double> values(unsigned seed, int count) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 0.5, 1e-300, 9.9995, 0.00000050000000000000001,
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(), 1099511627775.9999, 1099511627776.0};
  for (int i = 0; i < count; ++i) {
    uint64_t bits = rng();
    double d;
    switch (i % 6) {
      case 0:  // any bit pattern
        std::memcpy(&d, &bits, sizeof d);
        break;
      case 1:  // slopes, sums, scores
        d = (unit(rng) - 0.5) * std::pow(10.0, static_cast<int>(rng() % 14) - 6);
        break;
      case 2:  // exact ties of the sixth decimal: odd multiples of 2^-k
        d = std::ldexp(static_cast<double>(rng() % 100000 * 2 + 1), -static_cast<int>(rng() % 30));
        break;
      case 3:  // P values and R2
        d = std::pow(10.0, -unit(rng) * 300);
        break;
      case 4:  // numbers of a few decimals, as sums of three-decimal values are
        d = static_cast<double>(static_cast<float>(static_cast<double>(rng() % 10000000) / 1000));
        break;
      default:  // ties of the third and second significant decimal
        d = (static_cast<double>(rng() % 9000 + 1000) + 0.5) * std::pow(10.0, static_cast<int>(rng() % 40) - 20);
        break;
    }
    v.push_back(d);
  }
  return v;
}

TEST(NumberText, SameBytesAsPrintf) {
  char want[400], got[400];
  int mismatches = 0;
  for (double v : values(1, 200000)) {
    struct Format {
      const char* printf;
      int digits;  // 0: %f
    };
    for (const Format f : {Format{"%f", 0}, Format{"%.3e", 3}, Format{"%.2e", 2}}) {
      std::snprintf(want, sizeof want, f.printf, v);
      char* end = f.digits == 0 ? appendFixed(got, v) : appendScientific(got, v, f.digits);
      const std::string g(got, end);
      if (g != want && ++mismatches <= 10) {
        ADD_FAILURE() << f.printf << " of " << std::hexfloat << v << ": printf " << want
                      << ", got " << g;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Under a locale with another decimal point the rows carry that point, from the fast paths and
// from printf alike: the same bytes as printf in the C locale with its point replaced. The
// point is set as the scan sets it; printf itself still runs in the C locale here, so the
// values that go through printf show that its point is replaced too.
TEST(NumberText, SetDecimalPointReplacesThePoint) {
  struct Restore {
    ~Restore() { setDecimalPoint("."); }
  } restore;
  char want[400], got[400];
  for (const char* point : {",", "\xd9\xab"}) {  // a comma; U+066B, two bytes in UTF-8
    setDecimalPoint(point);
    int mismatches = 0;
    for (double v : values(2, 20000)) {
      struct Format {
        const char* printf;
        int digits;
      };
      for (const Format f : {Format{"%f", 0}, Format{"%.3e", 3}, Format{"%.2e", 2}, Format{"%.9e", 9}}) {
        std::snprintf(want, sizeof want, f.printf, v);
        std::string expected = want;
        const size_t at = expected.find('.');
        if (at != std::string::npos) expected.replace(at, 1, point);
        char* end = f.digits == 0 ? appendFixed(got, v) : appendScientific(got, v, f.digits);
        const std::string g(got, end);
        if (g != expected && ++mismatches <= 10) {
          ADD_FAILURE() << f.printf << " of " << std::hexfloat << v << ": want " << expected << ", got " << g;
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << point;
  }
  setDecimalPoint(".");
  EXPECT_EQ(std::string(got, appendFixed(got, 0.5)), "0.500000");
  EXPECT_EQ(std::string(got, appendFixed(got, 1e300)).substr(301), ".000000");  // through printf
}

TEST(NumberText, IntegersAsPrintf) {
  char want[32], got[32];
  for (int v : {0, 1, -1, 9, 10, 99, 100, 123456789, std::numeric_limits<int>::max(),
                std::numeric_limits<int>::min()}) {
    std::snprintf(want, sizeof want, "%i", v);
    EXPECT_EQ(std::string(got, appendInt(got, v)), want);
  }
}

}  // namespace
