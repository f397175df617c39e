// The column and row list parser: any text gives a list of ranges, and clamping keeps starts.
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "utilities/columnrange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
  ColumnRanges ranges = parseRanges(text);
  if (ranges.size() > size + 1) abort();  // at most one item per separator, plus one
  const ColumnRanges before = ranges;
  for (int n : {-1, 0, 1, 2, 1000, 2147483647}) selects(ranges, n);
  clampEnds(ranges, 3);
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].start != before[i].start || ranges[i].end > 3) abort();
  }
  return 0;
}
