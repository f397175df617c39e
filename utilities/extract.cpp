#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

// The largest integer of the "-rows" value, starts and ends alike, and at least 0.
int highestRow(const QString& rows) {
  QString items = rows;
  items.replace(QChar(';'), QChar(',')).replace(QChar('-'), QChar(','));
  int highest = 0;
  for (const QString& item : items.split(QChar(','), Qt::KeepEmptyParts)) highest = std::max(highest, readInt(item));
  return highest;
}

}  // namespace

void extract() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Basic, "space");
  const std::optional<QString> columnsValue = textOption("-columns");
  if (!columnsValue) fail("Columns incorrectly specified");
  ColumnRanges columns = parseRanges(*columnsValue);
  const std::optional<QString> rowsValue = textOption("-rows");
  if (!rowsValue) fail("Rows incorrectly specified");
  const ColumnRanges rows = parseRanges(*rowsValue);
  const int maxRow = highestRow(*rowsValue);

  say("running extract()\n\n");
  TableReader reader(file);
  TableWriter writer(out, {file});

  QString line;
  const int width = reader.readLine(line) ? splitFields(line, delim).size() : 1;
  reader.rewind();

  clampEnds(columns, width);
  int maxColumn = 0;
  for (const ColumnRange& r : columns) maxColumn = std::max({maxColumn, r.start, r.end});
  // Ends are at most the width, so no column beyond it is ever selected.
  std::vector<bool> wanted(static_cast<size_t>(width) + 1, false);
  for (int p = 1; p <= width; ++p) wanted[static_cast<size_t>(p)] = selects(columns, p);

  int64_t emptyLines = 0, row = 0;  // tables may hold more than 2^31 lines
  int lastFieldCount = width;
  QTextStream& output = writer.out();
  while (reader.readLine(line)) {
    if (line.isEmpty()) {
      ++emptyLines;
      continue;
    }
    ++row;
    if (row > INT32_MAX || !selects(rows, static_cast<int>(row))) continue;
    const QStringList fields = splitFields(line, delim);
    lastFieldCount = fields.size();
    bool wrote = false;
    const int last = std::min(lastFieldCount, width);
    for (int p = 1; p <= last; ++p) {
      if (!wanted[static_cast<size_t>(p)]) continue;
      if (wrote) output << delim;
      output << fields.at(p - 1);
      wrote = true;
    }
    if (wrote) output << '\n';
  }

  if (emptyLines != 0) say(QString("Warning: %1 of empty rows detected\n").arg(static_cast<qlonglong>(emptyLines)));
  if (row > maxRow) say("Note: The max row you selected is less than the number of rows in the input file\n");
  if (lastFieldCount > maxColumn)
    say("Note: The max column you selected is less than the number of columns in the input file\n");
  reader.close();
  writer.close();
}
