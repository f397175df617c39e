// multifilter: copies the lines that satisfy a list of column comparisons (or, with
// "-dir" "exclude", the lines that do not).
#include "utilities/common.h"
#include "utilities/filterlang.h"
#include "utilities/utilities.h"

void multiFilter() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const bool ignoreMissing = textOption("-ignore-missing") == QStringLiteral("yes");
  const QString missing = textOption("-missing").value_or(QStringLiteral("NA"));
  const bool orLogic = textOption("-logic") == QStringLiteral("or");
  const std::optional<QString> dir = textOption("-dir");
  const bool exclude = dir == QStringLiteral("exclude") || dir == QStringLiteral("out");

  TableReader reader(file);
  TableWriter writer(out, {file});
  QTextStream& output = writer.out();

  const bool header = textOption("-header") != QStringLiteral("no");
  QStringList headerNames;
  QString line;
  if (header && reader.readLine(line)) {
    output << line << '\n';
    headerNames = splitFields(line, delim);
  }

  const std::optional<QString> filter = textOption("-filter");
  if (!filter) fail("Filter data missing\n");
  const FilterParse parse = parseFilter(*filter, header, headerNames, missing);
  if (!parse.error.isEmpty()) fail(parse.error);

  say("running mutifilter()\n\n");

  while (reader.readLine(line)) {
    if (line.isEmpty()) continue;
    const LineTest test =
        testLine(parse.terms, splitFields(line, delim), missing, ignoreMissing, orLogic);
    if (test.failedTerm) fail(QStringLiteral("Error reading column %1 \n").arg(test.failedTerm));
    if (test.passes != exclude) output << line << '\n';
  }
  reader.close();
  writer.close();
}
