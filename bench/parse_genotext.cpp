// Times the genotype text parser alone on a file held in memory: parses it `rounds` times in
// pieces of `piece` bytes and prints the best and the median time per round and their
// throughputs.
//   parse_genotext file values-per-line [rounds] [piece bytes]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scan/genotext.h"

namespace {

// The parser's per-marker callback target: it counts markers and adds one parsed value per marker
// to a checksum, so the parsed values are read.
struct Sink {
  long markers = 0;
  double checksum = 0;
  std::vector<float> values;
  // Static and taking void*, so it can be passed as a plain function with &sink as its context.
  // The index cycles through the values: with 3 values, markers 1, 2 and 3 read entries 1, 2 and
  // 0.
  static void marker(void* self) {
    Sink& s = *static_cast<Sink*>(self);
    ++s.markers;
    s.checksum += s.values[s.markers % s.values.size()];
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s file values-per-line [rounds] [piece bytes]\n", argv[0]);
    return 2;
  }
  FILE* f = fopen(argv[1], "rb");
  if (!f) return 1;
  std::string text;
  char block[1 << 16];
  // The whole file is read before any timing, so disk reads stay out of the rounds.
  for (size_t n; (n = fread(block, 1, sizeof block, f)) > 0;) text.append(block, n);
  fclose(f);
  const int nvalues = atoi(argv[2]);
  const int rounds = argc > 3 ? atoi(argv[3]) : 5;
  // The default piece is 100,000,000 bytes, so a smaller file is fed in a single call.
  const size_t piece = argc > 4 ? strtoull(argv[4], nullptr, 10) : 100000000;
  std::vector<double> times;
  Sink sink;
  for (int r = 0; r < rounds; ++r) {
    std::string fields[5];
    std::string* const record[5] = {&fields[0], &fields[1], &fields[2], &fields[3], &fields[4]};
    // Reset every round, so the printed marker count is that of the last round only.
    sink.values.assign(static_cast<size_t>(nvalues), 0);
    sink.markers = 0;
    const auto start = std::chrono::steady_clock::now();
    // Built inside the timed span, so its setup counts in every round.
    GenotypeTextParser parser(record, sink.values.data(), nvalues, &Sink::marker, &sink);
    // A 250-byte text with a piece of 100 is fed as 100, 100 and 50 bytes; the cuts can fall
    // inside a line.
    for (size_t at = 0; at < text.size(); at += piece) {
      if (!parser.feed(text.data() + at, std::min(piece, text.size() - at))) {
        fprintf(stderr, "%s\n", parser.error().c_str());
        return 1;
      }
    }
    if (!parser.finish()) return 1;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  // Zero rounds leave no times to report.
  if (times.empty()) return 2;
  std::sort(times.begin(), times.end());
  // With 5 rounds the median is the third-fastest time; with 4 it is the upper middle one. MB here
  // means 10^6 bytes.
  const double best = times.front(), median = times[times.size() / 2], mb = text.size() / 1e6;
  printf("%ld markers, %.1f MB: best %.3f s per round, %.0f MB/s; median %.3f s, %.0f MB/s (checksum %.3f)\n",
         sink.markers, mb, best, mb / best, median, mb / median, sink.checksum);
  return 0;
}
