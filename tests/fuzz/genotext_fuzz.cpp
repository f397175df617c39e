// The genotype text parser, fed the same bytes whole and in pieces of random sizes: the
// outcome (markers, values, error and line) must not depend on where the pieces end, nor on
// the encoding of the vector steps. The value conversions on their own as well.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scan/genotext.h"

namespace {

struct Run {
  std::string fields[5];
  std::vector<float> values;
  std::string seen;  // every marker's texts and values, in order

  explicit Run(int nvalues) : values(static_cast<size_t>(nvalues)) {}

  static void marker(void* context) {
    Run* run = static_cast<Run*>(context);
    for (const std::string& field : run->fields) {
      run->seen += field;
      run->seen.push_back('\0');
    }
    run->seen.append(reinterpret_cast<const char*>(run->values.data()),
                     run->values.size() * sizeof(float));
  }
};

struct Outcome {
  std::string seen, error;
  int64_t line;
  bool ok;
};

// Pieces of random sizes from 1 to maxPiece bytes (no pieces: the whole text at once).
Outcome parse(const std::string& text, int nvalues, FuzzedDataProvider* pieces, size_t maxPiece) {
  Run run(nvalues);
  std::string* const fields[5] = {&run.fields[0], &run.fields[1], &run.fields[2], &run.fields[3],
                                  &run.fields[4]};
  GenotypeTextParser parser(fields, run.values.data(), nvalues, &Run::marker, &run);
  bool ok = true;
  size_t at = 0;
  while (ok && at < text.size()) {
    size_t n = text.size() - at;
    if (pieces != nullptr) n = pieces->ConsumeIntegralInRange<size_t>(1, std::min(n, maxPiece));
    ok = parser.feed(text.data() + at, n);
    at += n;
  }
  if (ok) ok = parser.finish();
  return {run.seen, parser.error(), parser.line(), ok};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int nvalues = input.ConsumeIntegralInRange<int>(0, 100);
  const bool plain = input.ConsumeBool();
  const std::string value = input.ConsumeRandomLengthString(24);
  // The value conversions alone: the fixed format at every end position it reads, and the
  // exponent form.
  char ctext[16] = {};
  memcpy(ctext, value.data(), std::min<size_t>(value.size(), 10));
  for (int o = -1; o < static_cast<int>(value.size()) && o < 10; ++o) {
    if (std::isnan(ctextToFloat(ctext, o))) abort();
  }
  char fixed[5];
  const int written = exponentFixedForm(value.data(), value.size(), fixed);
  if (written < 0 || written > 5) abort();
  if (std::isnan(genotypeValue(value.data(), value.size(), value.empty() ? '0' : value[0]))) abort();

  std::string text = input.ConsumeRandomLengthString(size);
  if (plain) {
    // Mostly digits, points and blanks, a rare line feed or odd byte: long runs of plain values
    // for the parser's vector steps.
    static const char kPlain[] = "0000001111.....0123456789      ";
    for (char& c : text) {
      const unsigned char b = static_cast<unsigned char>(c);
      c = b < 2 ? '\n' : b < 6 ? "\re-E"[b - 2] : kPlain[b % (sizeof kPlain - 1)];
    }
  }
  const Outcome whole = parse(text, nvalues, nullptr, 0);
  // The runs of plain values in their SSE2 encoding too, and pieces too short for any run:
  // every field by the per-field path.
  allowVexGenotypeRuns(false);
  const Outcome split = parse(text, nvalues, &input, text.size());
  allowVexGenotypeRuns(true);
  const Outcome small = parse(text, nvalues, &input, 67);
  for (const Outcome* other : {&split, &small}) {
    if (whole.ok != other->ok || whole.seen != other->seen || whole.error != other->error ||
        whole.line != other->line) {
      abort();
    }
  }
  return 0;
}
