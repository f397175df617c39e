// findbetter: in each block of consecutive rows with the same marker, keep the head row and
// the later rows whose value beats the head's value by the factor.
#include "utilities/common.h"
#include "utilities/rowcolumns.h"
#include "utilities/utilities.h"

void findBetter() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const QString iddelim = delimiterOption("-iddelim", DelimiterTable::Name, "/");
  const std::optional<QString> factorText = textOption("-factor");
  const double factor = factorText ? readReal(*factorText) : 1.0;
  const RowColumns columns = rowColumnOptions(11);
  const bool larger = textOption("-dir") == QStringLiteral("larger");
  const QString missing = textOption("-missing").value_or(QStringLiteral("NA"));
  const bool header = textOption("-header") != QStringLiteral("no");

  say("running findBetter()\n\n");

  TableReader reader(file);
  TableWriter writer(out, {file});
  QTextStream& output = writer.out();
  const QString valueError =
      QStringLiteral("Some values from column %1 could not be read\n").arg(columns.value);

  QString line;
  if (header && reader.readLine(line)) output << line << '\n';

  // No block is under way before the first data row, so that row always opens one, whatever
  // its marker says.
  bool inBlock = false;
  QString marker;
  double reference = 0;
  bool skip = false;
  while (reader.readLine(line)) {
    if (line.isEmpty()) continue;
    const QStringList fields = splitFields(line, delim);
    const QString name = fieldAt(fields, columns.name);
    const QString value = fieldAt(fields, columns.value);
    const QString rowMarker = fieldAt(fields, columns.marker);
    if (!inBlock || rowMarker != marker) {
      inBlock = true;
      marker = rowMarker;
      skip = false;
      if (splitFields(name, iddelim).size() == 1) {
        if (value == missing) {
          skip = true;
        } else {
          bool ok = false;
          reference = readReal(value, &ok);
          if (!ok) fail(valueError);
        }
      } else {
        // A combination at the head gives the block no reference to compare with.
        skip = true;
      }
      output << line << '\n';
      continue;
    }
    if (skip) continue;
    bool ok = false;
    const double v = readReal(value, &ok);
    if (!ok) fail(valueError);
    if (larger ? v / factor > reference : reference > v * factor) output << line << '\n';
  }
  reader.close();
  writer.close();
}
