#include "scan/decimal.h"

#include <cstdint>

namespace {

// The powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool readPlainDecimal(const char* word, char point, double* value) {
  const char* p = word;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // The digits as one integer, and the power of ten they are scaled by.
  uint64_t digits = 0;
  int significant = 0, scale = 0, seen = 0;
  bool afterPoint = false;
  for (;; ++p) {
    if (isDigit(*p)) {
      ++seen;
      if (digits == 0 && *p == '0') {
        if (afterPoint) --scale;  // a leading zero only moves the point
        continue;
      }
      if (++significant > 19) return false;
      digits = digits * 10 + static_cast<uint64_t>(*p - '0');
      if (afterPoint) --scale;
    } else if (*p == point && !afterPoint) {
      afterPoint = true;
    } else {
      break;
    }
  }
  if (seen == 0) return false;
  if (*p == 'e' || *p == 'E') {
    ++p;
    const bool negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (!isDigit(*p)) return false;
    int exponent = 0;
    for (; isDigit(*p); ++p) {
      if (exponent > 1000) return false;
      exponent = exponent * 10 + (*p - '0');
    }
    scale += negativeExponent ? -exponent : exponent;
  }
  if (*p != '\0') return false;
  if (digits == 0) {
    *value = negative ? -0.0 : 0.0;
    return true;
  }
  // Below 2^53 the digits are a double exactly; a power of ten up to 10^22 too. One
  // multiplication or division of the two is then correctly rounded, as strtod is.
  if (digits > (uint64_t{1} << 53) || scale > kLargestExactPower || scale < -kLargestExactPower) return false;
  const double d = static_cast<double>(digits);
  const double v = scale >= 0 ? d * kExactPowers[scale] : d / kExactPowers[-scale];
  *value = negative ? -v : v;
  return true;
}
