#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

// Writes column c of the input as output line c, in passes of at most chunk columns so that
// memory holds chunk cells per input line, whatever the table's width.
void transpose() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Basic, "space");
  const int chunkOption = intOption("-col-chunk", 1000);
  const int columnsOption = intOption("-columns", 0);

  say("running transpose()\n\n");
  TableReader reader(file);
  TableWriter writer(out, {file});

  int64_t columns = columnsOption > 0 ? columnsOption : 0;  // N
  int64_t rows = 0;                                         // R, empty lines included
  QString line;
  while (reader.readLine(line)) {
    if (columnsOption == 0 || (columnsOption < 0 && rows == 0))
      columns = std::max<int64_t>(columns, splitFields(line, delim).size());
    ++rows;
  }
  reader.rewind();

  const int64_t chunk = std::max<int64_t>(1, std::min<int64_t>(chunkOption, columns));
  std::vector<QString> window;
  QTextStream& output = writer.out();
  for (int64_t offset = 0; offset < columns && rows > 0; offset += chunk) {
    window.assign(static_cast<size_t>(chunk * rows), QString());
    // Lines beyond the measured R (the file grew since) have no place in the window.
    for (int64_t r = 0; r < rows && reader.readLine(line); ++r) {
      const QStringList fields = splitFields(line, delim);
      if (offset == 0 && fields.size() != columns) say(QString("Column number unusual for row %1\n").arg(r + 1));
      const int64_t last = std::min<int64_t>(offset + chunk, fields.size());
      for (int64_t k = offset; k < last; ++k)
        window[static_cast<size_t>((k - offset) * rows + r)] = fields.at(static_cast<int>(k));
    }
    const int64_t end = std::min(offset + chunk, columns);
    for (int64_t k = offset; k < end; ++k) {
      const QString* cells = &window[static_cast<size_t>((k - offset) * rows)];
      for (int64_t r = 0; r < rows; ++r) {
        if (r > 0) output << delim;
        output << cells[r];
      }
      output << '\n';
    }
    reader.rewind();
  }
  reader.close();
  writer.close();
}
