/*
 * Turns column and row list options into ranges: parseRanges builds them, selects tests a column
 * against them, and clampEnds trims their ends to a table's width.
 */
#include "utilities/columnrange.h"

#include <QStringList>

#include "utilities/numbers.h"

ColumnRanges parseRanges(const QString& value) {
  ColumnRanges ranges;
  QString list = value;
  // Both separators become commas, so one split handles mixed lists such as "1-3;5,7".
  list.replace(QChar(';'), QChar(','));
  for (const QString& item : list.split(QChar(','), Qt::KeepEmptyParts)) {
    const QStringList parts = item.split(QChar('-'), Qt::KeepEmptyParts);
    if (parts.size() == 1)
      ranges.push_back({readInt(parts[0]), readInt(parts[0])});
    else if (parts.size() == 2)
      ranges.push_back({readInt(parts[0]), readInt(parts[1])});
  }
  return ranges;
}

bool selects(const ColumnRanges& ranges, int n) {
  for (const ColumnRange& r : ranges)
    if (r.holds(n)) return true;
  return false;
}

void clampEnds(ColumnRanges& ranges, int width) {
  for (ColumnRange& r : ranges)
    if (r.end > width) r.end = width;
}
