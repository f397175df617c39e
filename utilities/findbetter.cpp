// findbetter: in each block of consecutive rows with the same marker, keep the head row and
// the later rows whose value beats the head's value by the factor.
#include <algorithm>
#include <string>

#include "utilities/common.h"
#include "utilities/rowcolumns.h"
#include "utilities/utilities.h"

void findBetter() {
  const QByteArray file = fileOption();
  const QByteArray out = outputOption(file);
  const QByteArray delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const QByteArray iddelim = delimiterOption("-iddelim", DelimiterTable::Name, "/");
  const std::optional<QString> factorText = textOption("-factor");
  const double factor = factorText ? readReal(*factorText) : 1.0;
  const RowColumns columns = rowColumnOptions(11);
  const bool larger = textOption("-dir") == QStringLiteral("larger");
  const QByteArray missing = byteOption("-missing").value_or("NA");
  const bool header = textOption("-header") != QStringLiteral("no");

  say("running findBetter()\n\n");

  TableInput reader(file);
  TableOutput output(out, {file});
  const QString valueError =
      QStringLiteral("Some values from column %1 could not be read\n").arg(columns.value);
  const auto copy = [&](std::string_view line) {
    output.put(line);
    output.put('\n');
  };

  std::string_view line;
  if (header && reader.next(line)) copy(line);

  // No block is under way before the first data row, so that row always opens one, whatever
  // its marker says.
  bool inBlock = false;
  std::string marker;  // reused: a new block copies into the same storage
  double reference = 0;
  bool skip = false;
  const size_t upTo = static_cast<size_t>(std::max({columns.name, columns.value, columns.marker}));
  Fields fields;
  while (reader.next(line)) {
    if (line.empty()) continue;
    fields.split(line, view(delim), upTo);
    const std::string_view name = fields.at(static_cast<size_t>(columns.name));
    const std::string_view value = fields.at(static_cast<size_t>(columns.value));
    const std::string_view rowMarker = fields.at(static_cast<size_t>(columns.marker));
    if (!inBlock || rowMarker != marker) {
      inBlock = true;
      marker.assign(rowMarker.data(), rowMarker.size());
      skip = false;
      // A single name holds no name delimiter.
      if (name.find(view(iddelim)) == std::string_view::npos) {
        if (value == view(missing)) {
          skip = true;
        } else {
          bool ok = false;
          reference = readRealBytes(value, &ok);
          if (!ok) fail(valueError);
        }
      } else {
        // A combination at the head gives the block no reference to compare with.
        skip = true;
      }
      copy(line);
      continue;
    }
    if (skip) continue;
    bool ok = false;
    const double v = readRealBytes(value, &ok);
    if (!ok) fail(valueError);
    if (larger ? v / factor > reference : reference > v * factor) copy(line);
  }
  reader.close();
  output.close();
}
