// remseqdup: lists each run of equal consecutive cells of one column once, with its length.
#include <QString>
#include <cstdint>

#include "utilities/common.h"
#include "utilities/utilities.h"

void remSeqDup() {
  const QString file = fileOption();
  const QString outName = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const int column = intOption("-column", 1);
  if (column < 1) fail("Column must be greater than 1\n");
  const bool header = textOption("-header") == QString("yes");

  say("running remSeqDup()\n\n");
  TableReader in(file);
  TableWriter writer(outName, {file});
  QTextStream& out = writer.out();

  QString line;
  if (header) in.readLine(line);
  QString current;
  int64_t repeats = 0;  // lines of the current run after its first
  bool anyValue = false;
  while (in.readLine(line)) {
    if (line.isEmpty()) continue;
    const QString cell = fieldAt(splitFields(line, delim), column);
    if (cell == current) {
      ++repeats;
    } else {
      // A run of empty cells is written only at the very end.
      if (!current.isEmpty()) out << current << ' ' << repeats + 1 << '\n';
      current = cell;
      repeats = 0;
    }
    if (!cell.isEmpty()) anyValue = true;
  }
  // Without any non-empty cell there is no run to report.
  if (anyValue) out << current << ' ' << repeats + 1 << '\n';
  in.close();
  writer.close();
}
