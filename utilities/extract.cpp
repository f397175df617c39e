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
  const QByteArray file = fileOption();
  const QByteArray out = outputOption(file);
  const QByteArray delimBytes = delimiterOption("-delim", DelimiterTable::Basic, "space");
  const std::string_view delim = view(delimBytes);
  const std::optional<QString> columnsValue = textOption("-columns");
  if (!columnsValue) fail("Columns incorrectly specified");
  ColumnRanges columns = parseRanges(*columnsValue);
  const std::optional<QString> rowsValue = textOption("-rows");
  if (!rowsValue) fail("Rows incorrectly specified");
  const ColumnRanges rows = parseRanges(*rowsValue);
  const int maxRow = highestRow(*rowsValue);

  say("running extract()\n\n");
  TableInput reader(file);
  TableOutput output(out, {file});

  std::string_view line;
  const size_t fieldsFirst = reader.next(line) ? countFields(line, delim) : 1;
  const int width = static_cast<int>(std::min<size_t>(fieldsFirst, INT32_MAX));
  reader.rewind();

  clampEnds(columns, width);
  // A start beyond the width selects nothing; for the highest column it counts as the width,
  // so that no row is split, or looked up, beyond the width.
  int maxColumn = 0;
  for (const ColumnRange& r : columns) maxColumn = std::max({maxColumn, std::min(r.start, width), r.end});
  // Ends are at most the width, so no column beyond it is ever selected.
  std::vector<char> wanted(static_cast<size_t>(width) + 1, 0);
  for (int p = 1; p <= width; ++p) wanted[static_cast<size_t>(p)] = selects(columns, p);

  int64_t emptyLines = 0, row = 0;  // tables may hold more than 2^31 lines
  // Whether the last row split for output had more fields than the highest column; before
  // any row is selected, the first line's.
  bool beyondMaxColumn = fieldsFirst > static_cast<size_t>(maxColumn);
  Fields fields;
  while (reader.next(line)) {
    if (line.empty()) {
      ++emptyLines;
      continue;
    }
    ++row;
    if (row > INT32_MAX || !selects(rows, static_cast<int>(row))) continue;
    // Fields beyond the highest column are never written: the split stops there.
    fields.split(line, delim, static_cast<size_t>(maxColumn));
    beyondMaxColumn = maxColumn == 0 || fields.more();
    bool wrote = false;
    for (size_t p = 1; p <= fields.size(); ++p) {
      if (!wanted[p]) continue;
      if (wrote) output.put(delim);
      output.put(fields[p - 1]);
      wrote = true;
    }
    if (wrote) output.put('\n');
  }

  if (emptyLines != 0) say(QString("Warning: %1 of empty rows detected\n").arg(static_cast<qlonglong>(emptyLines)));
  if (row > maxRow) say("Note: The max row you selected is less than the number of rows in the input file\n");
  if (beyondMaxColumn)
    say("Note: The max column you selected is less than the number of columns in the input file\n");
  reader.close();
  output.close();
}
