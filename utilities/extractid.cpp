// extractid: copies the lines in which one column, or any column, holds (or contains) a
// reference string; with "-dir" "exclude" the lines in which none does.
#include "utilities/common.h"
#include "utilities/utilities.h"

void extractID() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Standard, "tab");
  int column = 0;
  if (const std::optional<QString> text = textOption("-column")) {
    bool ok = false;
    column = readInt(*text, &ok);
    if (!ok || column < 0) fail("Column must be greater than 1 or 0 (for all columns)\n");
  }
  const bool header = textOption("-header") == QStringLiteral("yes");
  const std::optional<QString> is = textOption("-is");
  const std::optional<QString> contains = textOption("-contains");
  const std::optional<QString> dir = textOption("-dir");
  const bool exclude = dir == QStringLiteral("exclude") || dir == QStringLiteral("out");

  say("running extractID()\n\n");

  TableReader reader(file);
  TableWriter writer(out, {file});
  QTextStream& output = writer.out();

  QString line;
  const int width = reader.readLine(line) ? splitFields(line, delim).size() : 1;
  if (width < column) fail("Column number exceeded or wrong delimiter used\n");
  reader.rewind();

  if (header && reader.readLine(line)) output << line << '\n';

  // A field beyond the end of a short row is no match.
  const auto matches = [&](const QStringList& fields, int n) {
    if (n > fields.size()) return false;
    const QString& cell = fields.at(n - 1);
    return is ? cell == *is : cell.contains(*contains);
  };
  while (reader.readLine(line)) {
    if (line.isEmpty()) continue;
    if (!is && !contains) {
      fail("You have to select reference string (either '-is' or '-contains')\n");
    }
    const QStringList fields = splitFields(line, delim);
    bool found = false;
    if (column > 0) {
      found = matches(fields, column);
    } else {
      for (int n = 1; n <= width && !found; ++n) found = matches(fields, n);
    }
    if (found != exclude) output << line << '\n';
  }
  reader.close();
  writer.close();
}
