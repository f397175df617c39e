// singlemath: copies a table and replaces every cell of the selected columns by one function
// of its number; missing, non-numeric and out-of-domain cells become the missing marker.
#include <QString>
#include <QStringList>
#include <cmath>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

enum class Function { Identity, Exp, Ln, Log, Sqrt, Square, Inv, Rev };

Function functionFor(const QString& word) {
  if (word == "exp") return Function::Exp;
  if (word == "ln") return Function::Ln;
  if (word == "log") return Function::Log;
  if (word == "sqrt") return Function::Sqrt;
  if (word == "square") return Function::Square;
  if (word == "inv") return Function::Inv;
  if (word == "rev") return Function::Rev;
  return Function::Identity;
}

// The written value of one selected cell. The domain tests are written so that NaN fails
// x > 0 and x >= 0 but passes x != 0.
QString transformed(const QString& cell, Function function, const QString& marker) {
  if (cell == marker) return marker;
  bool ok = false;
  const double x = readReal(cell, &ok);
  if (!ok) return marker;
  switch (function) {
    case Function::Identity:
      return formatReal(x);
    case Function::Exp:
      return formatReal(std::exp(x));
    case Function::Ln:
      return x > 0 ? formatReal(std::log(x)) : marker;
    case Function::Log:
      return x > 0 ? formatReal(std::log10(x)) : marker;
    case Function::Sqrt:
      return x >= 0 ? formatReal(std::sqrt(x)) : marker;
    case Function::Square:
      return formatReal(x * x);
    case Function::Inv:
      return x != 0 ? formatReal(1 / x) : marker;
    case Function::Rev:
      return formatReal(-x);
  }
  return marker;
}

}  // namespace

void singleMath() {
  const QString file = fileOption();
  const QString outName = outputOption(file);
  const bool header = textOption("-header") == QString("yes");
  const QString delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const std::optional<QString> columns = textOption("-columns");
  if (!columns) fail("Columns incorrectly specified\n");
  ColumnRanges ranges = parseRanges(*columns);
  const Function function = functionFor(textOption("-function").value_or(QString()));
  const QString marker = textOption("-missing").value_or("NA");

  say("running singleMath()\n\n");
  TableReader in(file);
  TableWriter writer(outName, {file});
  QTextStream& out = writer.out();

  QString line;
  if (in.readLine(line)) {
    // The first line's width bounds the selection for the whole table.
    const int width = splitFields(line, delim).size();
    clampEnds(ranges, width);
    std::vector<bool> selected(static_cast<size_t>(width));
    for (int c = 1; c <= width; ++c) selected[static_cast<size_t>(c - 1)] = selects(ranges, c);

    bool copy = header;
    do {
      if (copy) {
        out << line << '\n';
        copy = false;
        continue;
      }
      if (line.isEmpty()) continue;
      const QStringList cells = splitFields(line, delim);
      QString row;
      for (int c = 1; c <= cells.size(); ++c) {
        if (c > 1) row += delim;
        const QString& cell = cells.at(c - 1);
        row += c <= width && selected[static_cast<size_t>(c - 1)] ? transformed(cell, function, marker) : cell;
      }
      out << row << '\n';
    } while (in.readLine(line));
  }
  in.close();
  writer.close();
}
