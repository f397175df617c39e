// The phenotype loader as the scan drives it: count traits and individuals, then read names
// and values into storage of the counted size. The plain-decimal reader against strtod.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "scan/decimal.h"
#include "scan/phenotype.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const char* const kDelims[4] = {" ", "\t", ",", "  "};
  static const char* const kMissing[4] = {"NA", "", "-9", "."};
  const QString delim = QString::fromLatin1(kDelims[data[0] & 3]);
  const QByteArray missing(kMissing[(data[0] >> 2) & 3]);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  // The plain-decimal reader on the text's first word: where it takes the word, strtod (C
  // locale, "." as the point, which the word may spell ",") reads it whole to the same bits.
  const std::string word = text.substr(0, std::min(text.find_first_of(std::string(" \t\n\0", 4)), size_t{48}));
  for (const char point : {'.', ','}) {
    double fast = 0;
    if (!readPlainDecimal(word.c_str(), point, &fast)) continue;
    std::string dotted = word;
    for (char& c : dotted)
      if (c == point) c = '.';
    char* end = nullptr;
    const double slow = strtod(dotted.c_str(), &end);
    if (*end != '\0' || end == dotted.c_str() || std::memcmp(&fast, &slow, sizeof fast) != 0) abort();
  }

  FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (f == nullptr) return 0;  // fmemopen refuses an empty buffer
  PhenotypeCount count;
  const bool counted = countPhenotypes(f, delim, &count);
  fclose(f);
  if (!counted) abort();  // memory input has no read errors
  if (count.traits < 0 || count.individuals < 0) abort();
  // The counts follow from the bytes: never more traits than lines nor more values than bytes.
  if (static_cast<size_t>(count.traits) > text.size() ||
      static_cast<size_t>(count.individuals) > text.size()) {
    abort();
  }

  std::vector<char*> names(static_cast<size_t>(count.traits));
  std::vector<double*> values(static_cast<size_t>(count.traits));
  for (int j = 0; j < count.traits; ++j) {
    names[j] = static_cast<char*>(malloc(100));
    values[j] = static_cast<double*>(malloc(sizeof(double) * static_cast<size_t>(count.individuals)));
  }
  f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (f == nullptr) abort();
  std::string error;
  readPhenotypes(f, count.traits, count.individuals, missing, -999.0, names.data(),
                 values.data(), &error);
  fclose(f);
  for (int j = 0; j < count.traits; ++j) {
    free(names[j]);
    free(values[j]);
  }
  return 0;
}
