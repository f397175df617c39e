#include "scan/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <clocale>
#include <cstring>

namespace {

char point[kLongestPoint] = {'.'};
size_t pointLength = 1;

char* putPoint(char* out) {
  if (pointLength == 1) {
    *out++ = point[0];
    return out;
  }
  std::memcpy(out, point, pointLength);
  return out + pointLength;
}

// snprintf for what the fast paths leave over. printf writes the point of the locale it runs
// in; the rows carry the one set, whatever the locale is now.
char* viaPrintf(char* out, const char* format, double v, size_t room) {
  const int written = std::snprintf(out, room, format, v);
  if (written <= 0) return out;
  const size_t n = static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room - 1;
  const char* printed = std::localeconv()->decimal_point;
  const size_t printedLength = std::strlen(printed);
  if (printedLength == 0 || (printedLength == pointLength && std::memcmp(printed, point, pointLength) == 0))
    return out + n;
  for (size_t at = 0; at + printedLength <= n; ++at) {
    if (std::memcmp(out + at, printed, printedLength) != 0) continue;
    std::memmove(out + at + pointLength, out + at + printedLength, n - at - printedLength);
    std::memcpy(out + at, point, pointLength);
    return out + n - printedLength + pointLength;
  }
  return out + n;
}

char* appendUnsigned(char* out, uint64_t v) {
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (k > 0) *out++ = digits[--k];
  return out;
}

// Exact powers of ten up to 1e27 in long double (5^27 < 2^64), by multiplication; beyond
// that, powl. Only the scientific path uses them, with a wide margin for their rounding.
struct PowersOfTen {
  long double table[700];  // 10^(i - 350)
  PowersOfTen() {
    for (int i = 0; i < 700; ++i) table[i] = powl(10.0L, i - 350);
    long double p = 1;
    for (int i = 0; i <= 27; ++i, p *= 10) table[350 + i] = p;
  }
};

// |v| = m * 2^e exactly, read from the bits: m below 2^53 (the hidden bit set for normal
// numbers), the exponent of its last place in e.
void splitDouble(double v, uint64_t* m, int* e) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  *m = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
  *e = (biased == 0 ? 1 : biased) - 1075;
}

long double powerOfTen(int k) {
  static const PowersOfTen powers;
  return powers.table[k + 350];
}

}  // namespace

void setDecimalPoint(const char* text) {
  if (!text) text = ".";
  pointLength = std::min(std::strlen(text), kLongestPoint);
  std::memcpy(point, text, pointLength);
}

char* appendFixed(char* out, double v) {
#if !defined(__SIZEOF_INT128__)
  return viaPrintf(out, "%f", v, kFixedRoomHuge);  // no 128-bit integers on this target
#else
  // |v| < 2^40 keeps v * 10^6 below 2^60 in the integer arithmetic below.
  if (!(std::fabs(v) < 1099511627776.0)) return viaPrintf(out, "%f", v, kFixedRoomHuge);
  if (std::signbit(v)) *out++ = '-';
  // |v| = m * 2^e exactly, m an integer below 2^53; round m * 10^6 * 2^e to a whole number,
  // ties to even, as glibc does in the default rounding mode.
  uint64_t m;
  int e;
  splitDouble(v, &m, &e);
  const unsigned __int128 p = static_cast<unsigned __int128>(m) * 1000000u;
  uint64_t q;
  if (e >= 0) {
    q = static_cast<uint64_t>(p << e);
  } else if (-e >= 100) {
    q = 0;  // p < 2^73, below half of 2^99
  } else {
    const int s = -e;
    q = static_cast<uint64_t>(p >> s);
    const unsigned __int128 rest = p & ((static_cast<unsigned __int128>(1) << s) - 1);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
    if (rest > half || (rest == half && (q & 1))) ++q;
  }
  out = appendUnsigned(out, q / 1000000);
  out = putPoint(out);
  uint64_t f = q % 1000000;
  for (int i = 5; i >= 0; --i) {
    out[i] = static_cast<char>('0' + f % 10);
    f /= 10;
  }
  return out + 6;
#endif
}

char* appendScientific(char* out, double v, int digits) {
  const char* format = digits == 3 ? "%.3e" : digits == 2 ? "%.2e" : nullptr;
  char custom[8];
  if (!format) {
    std::snprintf(custom, sizeof custom, "%%.%de", digits);
    format = custom;
  }
  if (!std::isfinite(v) || v == 0 || digits < 1 || digits > 15)
    return viaPrintf(out, format, v, kNumberRoom);
  const long double a = std::fabs(static_cast<long double>(v));
  // The decimal exponent from the binary one: |v| lies in [2^(b-1), 2^b) with b the bit
  // length of m * 2^e, so floor(log10 |v|) is floor((b - 1) log10 2) or one more; the
  // scaling below settles which.
  uint64_t m;
  int e;
  splitDouble(v, &m, &e);
  const int bitLength = 64 - __builtin_clzll(m) + e;
  int exponent = static_cast<int>(std::floor((bitLength - 1) * 0.30102999566398120));
  const long double low = powerOfTen(digits), high = powerOfTen(digits + 1);
  long double scaled = a * powerOfTen(digits - exponent);
  if (scaled >= high) {
    ++exponent;
    scaled = a * powerOfTen(digits - exponent);
  } else if (scaled < low) {
    --exponent;
    scaled = a * powerOfTen(digits - exponent);
  }
  if (!(scaled >= low && scaled < high)) return viaPrintf(out, format, v, kNumberRoom);
  // The scaled value carries a relative error of a few 1e-19; a fraction that close to one
  // half could round either way, so printf decides. The conversion truncates, which for
  // the positive scaled value is its floor.
  const uint64_t whole = static_cast<uint64_t>(scaled);
  const long double fraction = scaled - static_cast<long double>(whole);
  if (std::fabs(fraction - 0.5L) < 1e-9L * high) return viaPrintf(out, format, v, kNumberRoom);
  uint64_t d = whole + (fraction > 0.5L ? 1 : 0);
  if (d == static_cast<uint64_t>(high)) {
    d = static_cast<uint64_t>(low);
    ++exponent;
  }
  if (std::signbit(v)) *out++ = '-';
  char text[20];
  char* end = appendUnsigned(text, d);  // digits + 1 figures
  *out++ = text[0];
  out = putPoint(out);
  const size_t rest = static_cast<size_t>(end - text - 1);
  std::memcpy(out, text + 1, rest);
  out += rest;
  *out++ = 'e';
  *out++ = exponent < 0 ? '-' : '+';
  const int ex = exponent < 0 ? -exponent : exponent;
  if (ex < 10) *out++ = '0';
  return appendUnsigned(out, static_cast<uint64_t>(ex));
}

char* appendInt(char* out, int v) {
  if (v < 0) {
    *out++ = '-';
    return appendUnsigned(out, static_cast<uint64_t>(-static_cast<int64_t>(v)));
  }
  return appendUnsigned(out, static_cast<uint64_t>(v));
}
