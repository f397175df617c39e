#include "utilities/numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

int readInt(const QString& text, bool* ok) { return text.toInt(ok, 10); }

double readReal(const QString& text, bool* ok) { return text.toDouble(ok); }

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Out of range for from_chars: strtod in the C locale gives the infinity or the (possibly
// subnormal) value that Qt's conversion gives.
double strtodC(std::string_view text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text);
  return strtod_l(copy.c_str(), nullptr, c);
}

}  // namespace

double readRealBytes(std::string_view text, bool* ok) {
  *ok = false;
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) < 0x80 && isSpace(text[b])) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) < 0x80 && isSpace(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Rare: Qt knows which non-ASCII characters are blanks, minus signs or digits.
      const QByteArray bytes(text.data(), static_cast<int>(text.size()));
      return QString::fromLocal8Bit(bytes).toDouble(ok);
    }
  if (t.empty()) return 0;
  // The words Qt takes in any case; "+nan" and "-nan" it refuses.
  if (t[0] == 'n' || t[0] == 'N' || t[0] == 'i' || t[0] == 'I' || t.size() == 4) {
    if (equalsLower(t, "nan")) {
      *ok = true;
      return std::nan("");
    }
    if (equalsLower(t, "inf") || equalsLower(t, "+inf")) {
      *ok = true;
      return HUGE_VAL;
    }
    if (equalsLower(t, "-inf")) {
      *ok = true;
      return -HUGE_VAL;
    }
  }
  // [+-] (digits [. digits] | . digits) [(e|E) [+-] digits], nothing else.
  size_t i = 0;
  const bool negative = t[0] == '-';
  if (t[0] == '+' || t[0] == '-') ++i;
  const size_t numberStart = i;
  size_t digits = 0;
  bool nonZero = false;  // a digit 1-9 before the exponent
  while (i < t.size() && isDigit(t[i])) {
    nonZero |= t[i] != '0';
    ++i, ++digits;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && isDigit(t[i])) {
      nonZero |= t[i] != '0';
      ++i, ++digits;
    }
  }
  if (digits == 0) return 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < t.size() && isDigit(t[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return 0;
  }
  if (i != t.size()) return 0;

  double value = 0;
  const std::from_chars_result r = std::from_chars(t.data() + numberStart, t.data() + t.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    value = std::fabs(strtodC(t.substr(numberStart)));
  } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
    return 0;
  }
  if (negative) value = -value;
  // Overflow: not a number, but the infinity is kept; underflow to zero: not a number, 0.
  if (std::isinf(value)) return value;
  if (value == 0 && nonZero) return 0;
  *ok = true;
  return value;
}

char* formatRealTo(char* at, double value) {
  // to_chars is "%g" in the C locale; printf would take the decimal point from the locale.
  return std::to_chars(at, at + 32, value, std::chars_format::general, 6).ptr;
}

QString formatReal(double value) {
  char text[32];
  return QString::fromLatin1(text, static_cast<int>(formatRealTo(text, value) - text));
}
