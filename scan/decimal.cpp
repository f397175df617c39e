#include "scan/decimal.h"

#include <cstddef>
#include <cstdint>

namespace {

// The powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int kLargestExactPower = 22;

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

}  // namespace

bool readPlainDecimal(const char* word, char point, double* value) {
  const char* p = word;
  const bool negative = *p == '-';
  p += (*p == '-') | (*p == '+');
  // The digits as one integer, and the power of ten they are scaled by. At most 19 digits,
  // leading zeros included, fit the integer; longer words go to strtod. Hot loops: one per
  // side of the point, no test inside but the digit's.
  uint64_t digits = 0;
  const char* const whole = p;
  for (; isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
  std::ptrdiff_t count = p - whole, scale = 0;
  if (*p == point) {
    const char* const fraction = ++p;
    for (; isDigit(*p); ++p) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    scale = -(p - fraction);
    count -= scale;
  }
  if (count == 0 || count > 19) return false;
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
