// Plain decimal phenotype words: read bit for bit as strtod reads them, with either decimal
// point; every other word is left to strtod.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "scan/decimal.h"

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// strtod in the C locale of the word with its point made "."; true when it reads it whole.
bool cRead(std::string word, char point, double* value) {
  for (char& c : word)
    if (c == point) c = '.';
  char* end = nullptr;
  *value = strtod(word.c_str(), &end);
  return *end == '\0' && end != word.c_str();
}

TEST(PlainDecimal, WordsAsStrtodReadsThem) {
  const char* const taken[] = {"0",       "-0",        "+0",    "-0.0",       "1",          "1.5",
                               "-2.25",   ".5",        "5.",    "0.001",      "0000.0001",  "123456789",
                               "1e5",     "1E-5",      "2.5e+3", "-3.75e-10", "1e22",       "1e-22",
                               "9007199254740992", "0.1", "0.3", "1234567890123456789e-19", "100e-24",
                               "1.0000000000000000000"};
  for (const char point : {'.', ','}) {
    for (std::string word : taken) {
      for (char& c : word)
        if (c == '.') c = point;
      SCOPED_TRACE(word);
      double want = 0, got = 7;
      ASSERT_TRUE(cRead(word, point, &want));
      if (readPlainDecimal(word.c_str(), point, &got)) {
        EXPECT_TRUE(sameBits(got, want)) << got << " " << want;
      }
    }
  }
  // The common forms take the fast way.
  double v;
  for (const char* word : {"0.182983", "-1.47291", "21.5", "3", "1e-3", "-0"})
    EXPECT_TRUE(readPlainDecimal(word, '.', &v)) << word;
}

// Everything else is strtod's: other forms, a point the locale does not use, digits beyond
// what one operation settles exactly.
TEST(PlainDecimal, OtherWordsAreLeftToStrtod) {
  double v = 7;
  for (const char* word : {"", "-", "+", ".", "e5", "1e", "1e+", "1.5x", "0x10", "inf", "nan", "NA", "1..5",
                           "1.5.", "--1", "+-1", "1 ", " 1", "1,5", "12345678901234567890", "9007199254740993",
                           "1e23", "1e-23", "1e99999999999"}) {
    EXPECT_FALSE(readPlainDecimal(word, '.', &v)) << word;
  }
  EXPECT_FALSE(readPlainDecimal("1.5", ',', &v));
  EXPECT_EQ(v, 7);
}

TEST(PlainDecimal, RandomWordsAsStrtodReadsThem) {
  std::mt19937 rng(7);
  const auto digits = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
    return s;
  };
  int fast = 0;
  for (int k = 0; k < 200000; ++k) {
    const char point = k % 2 ? '.' : ',';
    std::string word = rng() % 4 == 0 ? "-" : rng() % 8 == 0 ? "+" : "";
    word += digits(static_cast<int>(rng() % 10));
    if (rng() % 3) word += point + digits(static_cast<int>(rng() % 12));
    if (rng() % 5 == 0) word += (rng() % 2 ? "e" : "E") + std::string(rng() % 3 == 0 ? "-" : "") + digits(1 + rng() % 2);
    double got = 0, want = 0;
    const bool read = readPlainDecimal(word.c_str(), point, &got);
    const bool whole = cRead(word, point, &want);
    if (read) {
      ++fast;
      ASSERT_TRUE(whole) << word;
      ASSERT_TRUE(sameBits(got, want)) << word;
    }
  }
  EXPECT_GT(fast, 100000);
}

}  // namespace
