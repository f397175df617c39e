// combifilter: for every two-name combination row, tests whether its value beats the values of
// its two single names for the same marker, and reports the rows that beat at least one.
#include <QHash>
#include <QPair>
#include <algorithm>
#include <cstdint>

#include "utilities/common.h"
#include "utilities/rowcolumns.h"
#include "utilities/utilities.h"

void combiFilter() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Standard, "tab");
  const QString iddelim = delimiterOption("-iddelim", DelimiterTable::Combination, "");
  double factor = 1;
  if (const std::optional<QString> text = textOption("-factor")) {
    factor = readReal(*text);
    if (factor <= 0) {
      say("Factor = 1\n");
      factor = 1;
    }
  }
  const RowColumns columns = rowColumnOptions(12);
  const bool larger = textOption("-dir") == QStringLiteral("larger");
  const std::optional<QString> thresholdText = textOption("-threshold");
  const double threshold = thresholdText ? readReal(*thresholdText) : larger ? 1e-50 : 1e+50;
  const QString missing = textOption("-missing").value_or(QStringLiteral("NA"));
  const bool missingOk = textOption("-missing-ok") == QStringLiteral("yes");
  const bool header = textOption("-header") != QStringLiteral("no");

  say("running combiFilter()\n\n");

  TableReader reader(file);
  TableWriter writer(out, {file});
  QTextStream& output = writer.out();

  // A row too short for any of the three fields is passed over in both passes.
  const int width = std::max({columns.name, columns.value, columns.marker});
  const auto isCombination = [&](const QString& name) {
    return iddelim.isEmpty() || name.contains(iddelim);
  };

  // First pass: the value of each (marker, name) pair's first single-name row. Keyed on the
  // pair itself, so no two pairs can meet whatever the delimiter.
  QHash<QPair<QString, QString>, double> single;
  QString line;
  if (header) reader.readLine(line);
  while (reader.readLine(line)) {
    if (line.isEmpty()) continue;
    const QStringList fields = splitFields(line, delim);
    if (fields.size() < width) continue;
    const QString& name = fields.at(columns.name - 1);
    if (isCombination(name)) continue;
    bool ok = false;
    const double value = readReal(fields.at(columns.value - 1), &ok);
    if (!ok) continue;
    const QPair<QString, QString> key(fields.at(columns.marker - 1), name);
    if (!single.contains(key)) single.insert(key, value);
  }

  output << "Marker" << delim << "Trait1" << delim << "Trait2" << delim << "Combination" << delim
         << "Trait1" << delim << "Trait2" << delim << "OK" << '\n';

  // Second pass: the combination rows.
  reader.rewind();
  int64_t row = 0;
  if (header && reader.readLine(line)) row = 1;
  while (reader.readLine(line)) {
    if (line.isEmpty()) continue;
    ++row;
    const QStringList fields = splitFields(line, delim);
    if (fields.size() < width) continue;
    const QString& name = fields.at(columns.name - 1);
    if (!isCombination(name)) continue;
    bool ok = false;
    const double v = readReal(fields.at(columns.value - 1), &ok);
    if (!ok) continue;
    if (!(larger ? v >= threshold : v <= threshold)) continue;
    const QString& marker = fields.at(columns.marker - 1);
    const QStringList parts = name.split(iddelim, Qt::KeepEmptyParts);
    if (parts.size() != 2) {
      fail(QStringLiteral("Trait name on row %1 contains error\n").arg(row));
    }
    int beaten = 0;
    QString text[2];
    for (int i = 0; i < 2; ++i) {
      const auto found = single.constFind(qMakePair(marker, parts[i]));
      if (found == single.constEnd()) {
        if (missingOk) ++beaten;
        text[i] = missing;
      } else {
        const double u = found.value();
        if (larger ? v / factor >= u : u >= v * factor) ++beaten;
        text[i] = formatReal(u);
      }
    }
    if (beaten == 0) continue;
    output << marker << delim << parts[0] << delim << parts[1] << delim << formatReal(v) << delim
           << text[0] << delim << text[1] << delim << beaten << '\n';
  }
  single.clear();
  reader.close();
  writer.close();
}
