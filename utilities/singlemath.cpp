// singlemath: copies a table and replaces every cell of the selected columns by one function
// of its number; missing, non-numeric and out-of-domain cells become the missing marker.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdint>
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

// Writes the value of one selected cell. The domain tests are written so that NaN fails
// x > 0 and x >= 0 but passes x != 0.
void writeTransformed(TableOutput& out, std::string_view cell, Function function, std::string_view marker) {
  if (cell == marker) return out.put(marker);
  bool ok = false;
  const double x = readRealBytes(cell, &ok);
  if (!ok) return out.put(marker);
  switch (function) {
    case Function::Identity:
      return out.putReal(x);
    case Function::Exp:
      return out.putReal(std::exp(x));
    case Function::Ln:
      return x > 0 ? out.putReal(std::log(x)) : out.put(marker);
    case Function::Log:
      return x > 0 ? out.putReal(std::log10(x)) : out.put(marker);
    case Function::Sqrt:
      return x >= 0 ? out.putReal(std::sqrt(x)) : out.put(marker);
    case Function::Square:
      return out.putReal(x * x);
    case Function::Inv:
      return x != 0 ? out.putReal(1 / x) : out.put(marker);
    case Function::Rev:
      return out.putReal(-x);
  }
}

}  // namespace

void singleMath() {
  const QByteArray file = fileOption();
  const QByteArray outName = outputOption(file);
  const bool header = textOption("-header") == QString("yes");
  const QByteArray delimBytes = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  const std::string_view delim = view(delimBytes);
  const std::optional<QString> columns = textOption("-columns");
  if (!columns) fail("Columns incorrectly specified\n");
  ColumnRanges ranges = parseRanges(*columns);
  const Function function = functionFor(textOption("-function").value_or(QString()));
  const QByteArray markerBytes = byteOption("-missing").value_or("NA");
  const std::string_view marker = view(markerBytes);

  say("running singleMath()\n\n");
  TableInput in(file);
  TableOutput out(outName, {file});

  std::string_view line;
  if (in.next(line)) {
    // The first line's width bounds the selection for the whole table.
    const int width = static_cast<int>(std::min<size_t>(countFields(line, delim), INT32_MAX));
    clampEnds(ranges, width);
    std::vector<char> selected(static_cast<size_t>(width));
    size_t lastSelected = 0;
    for (int c = 1; c <= width; ++c) {
      selected[static_cast<size_t>(c - 1)] = selects(ranges, c);
      if (selected[static_cast<size_t>(c - 1)]) lastSelected = static_cast<size_t>(c);
    }

    bool copy = header;
    Fields cells;
    do {
      if (copy) {
        out.put(line);
        out.put('\n');
        copy = false;
        continue;
      }
      if (line.empty()) continue;
      // Fields after the last selected column are copied as one piece.
      if (lastSelected == 0) {
        out.put(line);
        out.put('\n');
        continue;
      }
      cells.split(line, delim, lastSelected);
      for (size_t c = 0; c < cells.size(); ++c) {
        if (c > 0) out.put(delim);
        if (selected[c])
          writeTransformed(out, cells[c], function, marker);
        else
          out.put(cells[c]);
      }
      if (cells.more()) {
        const std::string_view last = cells[cells.size() - 1];
        out.put(line.substr(static_cast<size_t>(last.data() + last.size() - line.data())));
      }
      out.put('\n');
    } while (in.next(line));
  }
  in.close();
  out.close();
}
