// Checks the row formatter against snprintf on many more values than the unit test does, and
// times both: numtext_check [millions of values, default 20] [seed]
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "scan/numtext.h"

namespace {

const char* const kFormats[3] = {"%f", "%.3e", "%.2e"};

char* formatted(char* out, double d, int f) {
  return f == 0 ? appendFixed(out, d) : appendScientific(out, d, f == 1 ? 3 : 2);
}

}  // namespace

int main(int argc, char** argv) {
  const long count = (argc > 1 ? atol(argv[1]) : 20) * 1000000L;
  std::mt19937_64 rng(argc > 2 ? strtoull(argv[2], nullptr, 10) : 1);
  std::uniform_real_distribution<double> unit(0, 1);
  long mismatches = 0, timed = 0;
  double fastTime = 0, printfTime = 0;
  char want[400], got[400];
  // Values in batches: each batch is checked value by value, then timed as a whole (a clock
  // read per value would cost as much as the formatting).
  constexpr int kBatch = 4096;
  std::vector<double> batch;
  std::vector<char> sink(kBatch * 400);
  for (long done = 0; done < count; done += kBatch) {
    batch.clear();
    for (long i = done; i < done + kBatch && i < count; ++i) {
      double d;
      const uint64_t bits = rng();
      switch (i % 5) {
        case 0: std::memcpy(&d, &bits, sizeof d); break;
        case 1: d = (unit(rng) - 0.5) * std::pow(10.0, static_cast<int>(rng() % 16) - 8); break;
        case 2: d = std::ldexp(static_cast<double>(rng() % 1000000 * 2 + 1), -static_cast<int>(rng() % 40)); break;
        case 3: d = std::pow(10.0, -unit(rng) * 300); break;
        default: d = static_cast<double>(static_cast<float>(static_cast<double>(rng() % 100000000) / 1000)); break;
      }
      batch.push_back(d);
    }
    for (int f = 0; f < 3; ++f) {
      for (double d : batch) {
        const int n = std::snprintf(want, sizeof want, kFormats[f], d);
        char* end = formatted(got, d, f);
        if (end - got != n || std::memcmp(want, got, static_cast<size_t>(n)) != 0) {
          if (++mismatches <= 10) printf("%s of %a: printf %s, got %.*s\n", kFormats[f], d, want, static_cast<int>(end - got), got);
        }
      }
      // Timed on the values rows carry, not on any bit pattern.
      const auto t0 = std::chrono::steady_clock::now();
      char* out = sink.data();
      for (size_t k = 0; k < batch.size(); ++k)
        if ((done + static_cast<long>(k)) % 5 != 0) out += std::snprintf(out, 400, kFormats[f], batch[k]);
      const auto t1 = std::chrono::steady_clock::now();
      out = sink.data();
      for (size_t k = 0; k < batch.size(); ++k)
        if ((done + static_cast<long>(k)) % 5 != 0) out = formatted(out, batch[k], f);
      const auto t2 = std::chrono::steady_clock::now();
      printfTime += std::chrono::duration<double>(t1 - t0).count();
      fastTime += std::chrono::duration<double>(t2 - t1).count();
    }
    for (size_t k = 0; k < batch.size(); ++k) timed += (done + static_cast<long>(k)) % 5 != 0;
  }
  printf("%ld values x 3 formats: %ld mismatches; per number of the kinds rows carry: "
         "snprintf %.1f ns, formatter %.1f ns\n",
         count, mismatches, printfTime / timed / 3 * 1e9, fastTime / timed / 3 * 1e9);
  return mismatches == 0 ? 0 : 1;
}
