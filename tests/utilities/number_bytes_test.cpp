// Numbers read from table bytes must follow Qt's own conversion exactly: the same strings
// accepted, the same refused, the same bits.
#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "utilities/numbers.h"

namespace {

// Empty when both agree, else what differs.
std::string compareWithQt(const std::string& text) {
  // Qt gets the bytes decoded as local 8-bit text, while readRealBytes gets the raw bytes, so a
  // byte that decoding alters must still give the same verdict. Each reader fills its own success
  // flag, and the two flags are compared as well as the values.
  bool qtOk = false, ok = false;
  const double qt = QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())).toDouble(&qtOk);
  const double mine = readRealBytes(std::string_view(text), &ok);
  // Values are compared bit by bit with memcmp, so 0 and -0 differ, as do two doubles that print
  // alike. NaN is matched by any NaN, whatever its bits, because memcmp would tell NaN payloads
  // and signs apart.
  const bool same = std::isnan(qt) ? std::isnan(mine) : std::memcmp(&qt, &mine, sizeof qt) == 0;
  if (ok == qtOk && same) return "";
  char out[200];
  // %.17g prints enough digits to round-trip a double, so two results that differ only in the last
  // bit show as different text in the message.
  snprintf(out, sizeof out, "Qt %.17g %d, bytes %.17g %d", qt, qtOk, mine, ok);
  return out;
}

// The cases probe boundaries: lone signs, points and exponents, several kinds of whitespace, group
// and decimal separators, hex forms, every spelling of infinity and NaN, overflow, underflow,
// subnormals and bytes outside ASCII.
TEST(NumberBytes, OddStringsAsQtReadsThem) {
  const char* const cases[] = {
      "", " ", "0", "-0", "+0", "00012", "1.", ".5", "+.5", "-.5", ".", "+", "-", "+-1", "1e", "1e+", "1e-",
      "1e5", "1E5", "1e+05", "2.5E-3", "1.5e3.2", "1..2", "1.2.3", ".e1", "1.e1", "e1", "1e1e1", " 7 ",
      "\t7\n", "\v7\f", "7\r", "\r\n7", "7 8", "1,5", "1,000", "1,000.5", "1_000", "0x10", "0X1p3", "1d5", "1f",
      "nan", "NaN", "NAN", "nAn", "+nan", "-nan", "nan1", "inf", "INF", "Inf", "+inf", "-inf", "-INF", "+Inf",
      "infinity", "Infinity", "-infinity", "in", "i", "1e400", "-1e400", "1e-400", "-1e-400", "0e-400", "0e400",
      "4.9e-324", "2.4e-324", "2.5e-324", "1e-320", "2.2250738585072011e-308", "1.7976931348623157e308",
      "1.7976931348623159e308", "9007199254740993", "0.1", "0.30000000000000004", "123456789012345678901234567890",
      "1e0000000000000000000000000000001", "1e-99999999999999999999", "1e99999999999999999999", "000.000e000",
      "1 ", " -2.5", "- 2", "+ 2", "2-", "2+", "%5", "5%", ";", "1;", "\x01" "1", "1\x7f", "١", "\xc2\xa0" "1",
      "1\xc2\xa0", "\xe2\x88\x92" "1", "\xe9", "1\xe9", "\xff\xfe", "\xe2\x80\x83" "3\xe2\x80\x83",
  };
  // The failing string is printed in quotes, so leading and trailing blanks stay visible.
  for (const char* c : cases) EXPECT_EQ(compareWithQt(c), "") << '"' << c << '"';
  // A trailing NUL must be passed as a sized std::string; read as a C string, the text would end
  // before it.
  EXPECT_EQ(compareWithQt(std::string("1\0", 2)), "");
  // Four hundred nines make a value near 1e400, well past the largest double.
  EXPECT_EQ(compareWithQt(std::string(400, '9')), "");
  EXPECT_EQ(compareWithQt("0." + std::string(400, '0') + "1"), "");
  // A mantissa of 1e400 scaled by e-420 gives 1e-20: the digit string overflows on its own, but
  // the whole value is an ordinary double.
  EXPECT_EQ(compareWithQt("1" + std::string(400, '0') + "e-420"), "");
}

TEST(NumberBytes, RandomStringsAsQtReadsThem) {
  std::mt19937_64 random(20261216);
  // Strings from the characters a number can hold, and some it cannot.
  const std::string alphabet = "0123456789012345678901234567890123456789+-.eE.e+-nNaAiIfF \t,x\r";
  int failures = 0;
  // Both loops share failures and stop after ten differences, so a systematic mismatch does not
  // log millions of failures.
  for (int n = 0; n < 2000000 && failures < 10; ++n) {
    // Lengths run from 0 to 11, so the empty string is drawn too.
    std::string s(random() % 12, ' ');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    const std::string diff = compareWithQt(s);
    if (!diff.empty()) ++failures;
    EXPECT_EQ(diff, "") << '"' << s << '"';
  }
  // Well-formed numbers of every size: the value must be the same to the last bit.
  for (int n = 0; n < 1000000 && failures < 10; ++n) {
    std::string s = random() % 2 ? "-" : "";
    const int digits = 1 + static_cast<int>(random() % 25);
    // point can equal digits, and then no point is written. Otherwise a coin decides whether the
    // point goes before digit number point: with digits 3 and point 1 this gives forms like
    // "4.56", and with point 0 forms like ".456".
    const int point = static_cast<int>(random() % (digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point && random() % 2) s += '.';
      s += static_cast<char>('0' + random() % 10);
    }
    // Exponents run from -350 to 349, which covers both the overflow above about 1e308 and the
    // subnormal range below 1e-308.
    if (random() % 2) s += "e" + std::to_string(static_cast<int>(random() % 700) - 350);
    const std::string diff = compareWithQt(s);
    if (!diff.empty()) ++failures;
    EXPECT_EQ(diff, "") << '"' << s << '"';
  }
}

}  // namespace
