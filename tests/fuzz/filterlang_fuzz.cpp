// The multifilter language: a filter, header names and a missing word from the input, then
// one line tested against whatever terms parsed.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QString>
#include <QStringList>

#include "utilities/filterlang.h"

namespace {
QString text(FuzzedDataProvider* input, size_t max) {
  return QString::fromStdString(input->ConsumeRandomLengthString(max));
}
}  // namespace

// The input is read in this order: three flags, a missing word of up to 8 bytes, space-separated
// header names of up to 64, a filter of up to 256, then the rest as the line's space-separated
// fields.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool header = input.ConsumeBool();
  const bool ignoreMissing = input.ConsumeBool();
  const bool orLogic = input.ConsumeBool();
  const QString missing = text(&input, 8);
  const QStringList names = text(&input, 64).split(' ');
  const QString filter = text(&input, 256);
  const QStringList fields = QString::fromStdString(input.ConsumeRemainingBytesAsString()).split(' ');

  QList<QByteArray> nameBytes;
  for (const QString& name : names) nameBytes << name.toLocal8Bit();
  // The filter, names and missing word reach the parser as local 8-bit bytes, while the line's
  // fields stay text.
  const FilterParse parse = parseFilter(filter.toLocal8Bit(), header, nameBytes, missing.toLocal8Bit());
  // A refused filter ends this input, so only accepted terms are checked and tested.
  if (!parse.error.isEmpty()) return 0;
  for (const FilterTerm& term : parse.terms) {
    if (term.comparison < kIsNotMissing || term.comparison > kNotEqual) abort();
  }
  const LineTest test = testLine(parse.terms, fields, missing, ignoreMissing, orLogic);
  // failedTerm must lie between 0 and the number of terms, inclusive.
  if (test.failedTerm < 0 || test.failedTerm > static_cast<int64_t>(parse.terms.size())) abort();
  return 0;
}
