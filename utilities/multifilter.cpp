// multifilter: copies the lines that satisfy a list of column comparisons (or, with
// "-dir" "exclude", the lines that do not).
#include <algorithm>

#include "utilities/common.h"
#include "utilities/filterlang.h"
#include "utilities/utilities.h"

namespace {

// The line after "Error reading column K": where the cell stands and what it holds.
QByteArray unreadableCell(int64_t line, int32_t column, const QByteArray* name, std::string_view cell) {
  QByteArray text = "Line " + QByteArray::number(static_cast<qlonglong>(line)) + ", column " + QByteArray::number(column);
  if (name) text += " (" + *name + ")";
  return text + ": '" + QByteArray(cell.data(), static_cast<int>(cell.size())) + "' is not a number\n";
}

}  // namespace

void multiFilter() {
  const QByteArray file = fileOption();
  const QByteArray out = outputOption(file);
  const QByteArray delimBytes = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const std::string_view delim = view(delimBytes);
  const bool ignoreMissing = textOption("-ignore-missing") == QStringLiteral("yes");
  const QByteArray missing = byteOption("-missing").value_or("NA");
  const bool orLogic = textOption("-logic") == QStringLiteral("or");
  const std::optional<QString> dir = textOption("-dir");
  const bool exclude = dir == QStringLiteral("exclude") || dir == QStringLiteral("out");

  TableInput reader(file);
  TableOutput output(out, {file});

  const bool header = textOption("-header") != QStringLiteral("no");
  QList<QByteArray> headerNames;
  std::string_view line;
  int64_t lineNumber = 0;  // in the file, empty lines and the header line counted
  if (header && reader.next(line)) {
    ++lineNumber;
    output.put(line);
    output.put('\n');
    std::vector<std::string_view> names;
    splitParts(line, delim, names);
    for (const std::string_view name : names) headerNames << QByteArray(name.data(), static_cast<int>(name.size()));
  }

  const std::optional<QByteArray> filter = byteOption("-filter");
  if (!filter) fail("Filter data missing\n");
  const FilterParse parse = parseFilter(*filter, header, headerNames, missing);
  if (!parse.error.isEmpty()) fail(parse.error);

  say("running mutifilter()\n\n");

  // Lines are split only as far as the highest column a term tests.
  size_t upTo = 1;
  for (const FilterTerm& term : parse.terms) upTo = std::max(upTo, static_cast<size_t>(std::max(term.column, 1)));
  Fields fields;
  while (reader.next(line)) {
    ++lineNumber;
    if (line.empty()) continue;
    fields.split(line, delim, upTo);
    const LineTest test = testLine(parse.terms, fields, view(missing), ignoreMissing, orLogic);
    if (test.failedTerm) {
      const int32_t column = parse.terms[static_cast<size_t>(test.failedTerm - 1)].column;
      say(QStringLiteral("Error reading column %1 \n").arg(test.failedTerm));
      fail(unreadableCell(lineNumber, column, header ? &headerNames.at(column - 1) : nullptr,
                          fields.at(static_cast<size_t>(column))));
    }
    if (test.passes != exclude) {
      output.put(line);
      output.put('\n');
    }
  }
  reader.close();
  output.close();
}
