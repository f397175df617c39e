// Checks the row formatter against snprintf on many more values than the unit test does, and
// times both: numtext_check [millions of values, default 20] [seed]
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "scan/numtext.h"

int main(int argc, char** argv) {
  const long count = (argc > 1 ? atol(argv[1]) : 20) * 1000000L;
  std::mt19937_64 rng(argc > 2 ? strtoull(argv[2], nullptr, 10) : 1);
  std::uniform_real_distribution<double> unit(0, 1);
  long mismatches = 0;
  double fastTime = 0, printfTime = 0;
  char want[400], got[400];
  for (long i = 0; i < count; ++i) {
    double d;
    const uint64_t bits = rng();
    switch (i % 5) {
      case 0: std::memcpy(&d, &bits, sizeof d); break;
      case 1: d = (unit(rng) - 0.5) * std::pow(10.0, static_cast<int>(rng() % 16) - 8); break;
      case 2: d = std::ldexp(static_cast<double>(rng() % 1000000 * 2 + 1), -static_cast<int>(rng() % 40)); break;
      case 3: d = std::pow(10.0, -unit(rng) * 300); break;
      default: d = static_cast<double>(static_cast<float>(static_cast<double>(rng() % 100000000) / 1000)); break;
    }
    for (int f = 0; f < 3; ++f) {
      const char* format = f == 0 ? "%f" : f == 1 ? "%.3e" : "%.2e";
      const auto t0 = std::chrono::steady_clock::now();
      const int n = std::snprintf(want, sizeof want, format, d);
      const auto t1 = std::chrono::steady_clock::now();
      char* end = f == 0 ? appendFixed(got, d) : appendScientific(got, d, f == 1 ? 3 : 2);
      const auto t2 = std::chrono::steady_clock::now();
      if (i % 5 != 0) {  // timed on the values rows carry, not on any bit pattern
        printfTime += std::chrono::duration<double>(t1 - t0).count();
        fastTime += std::chrono::duration<double>(t2 - t1).count();
      }
      if (end - got != n || std::memcmp(want, got, static_cast<size_t>(n)) != 0) {
        if (++mismatches <= 10) printf("%s of %a: printf %s, got %.*s\n", format, d, want, static_cast<int>(end - got), got);
      }
    }
  }
  printf("%ld values x 3 formats: %ld mismatches; per number of the kinds rows carry: "
         "snprintf %.1f ns, formatter %.1f ns\n",
         count, mismatches, printfTime / (count * 0.8) / 3 * 1e9, fastTime / (count * 0.8) / 3 * 1e9);
  return mismatches == 0 ? 0 : 1;
}
