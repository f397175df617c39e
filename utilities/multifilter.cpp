// multifilter: copies the lines that satisfy a list of column comparisons (or, with
// "-dir" "exclude", the lines that do not).
#include <algorithm>

#include "utilities/common.h"
#include "utilities/filterlang.h"
#include "utilities/utilities.h"

void multiFilter() {
  const QString file = fileOption();
  const QString out = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const QByteArray delimBytes = delim.toLocal8Bit();
  const bool ignoreMissing = textOption("-ignore-missing") == QStringLiteral("yes");
  const QString missing = textOption("-missing").value_or(QStringLiteral("NA"));
  const QByteArray missingBytes = missing.toLocal8Bit();
  const bool orLogic = textOption("-logic") == QStringLiteral("or");
  const std::optional<QString> dir = textOption("-dir");
  const bool exclude = dir == QStringLiteral("exclude") || dir == QStringLiteral("out");

  TableInput reader(file);
  TableOutput output(out, {file});

  const bool header = textOption("-header") != QStringLiteral("no");
  QStringList headerNames;
  std::string_view line;
  if (header && reader.next(line)) {
    output.put(line);
    output.put('\n');
    // Names as the command line's words are: in the locale's encoding.
    headerNames = splitFields(QString::fromLocal8Bit(line.data(), static_cast<int>(line.size())), delim);
  }

  const std::optional<QString> filter = textOption("-filter");
  if (!filter) fail("Filter data missing\n");
  const FilterParse parse = parseFilter(*filter, header, headerNames, missing);
  if (!parse.error.isEmpty()) fail(parse.error);

  say("running mutifilter()\n\n");

  // Lines are split only as far as the highest column a term tests.
  size_t upTo = 1;
  for (const FilterTerm& term : parse.terms) upTo = std::max(upTo, static_cast<size_t>(std::max(term.column, 1)));
  Fields fields;
  while (reader.next(line)) {
    if (line.empty()) continue;
    fields.split(line, view(delimBytes), upTo);
    const LineTest test = testLine(parse.terms, fields, view(missingBytes), ignoreMissing, orLogic);
    if (test.failedTerm) fail(QStringLiteral("Error reading column %1 \n").arg(test.failedTerm));
    if (test.passes != exclude) {
      output.put(line);
      output.put('\n');
    }
  }
  reader.close();
  output.close();
}
