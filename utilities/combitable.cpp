// combitable: copies a table and appends, per line, one value for every pair of selected
// columns (quotient, difference, sum or product of the two cells).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

enum class Operation { Divide, Subtract, Add, Multiply };

struct Function {
  Operation op;
  const char* text;  // operator shown in the header labels
};

Function functionFor(const std::optional<QByteArray>& word) {
  if (!word || *word == "div" || *word == "divide") return {Operation::Divide, "/"};
  if (*word == "diff" || *word == "subtract") return {Operation::Subtract, "-"};
  if (*word == "sum" || *word == "add") return {Operation::Add, "+"};
  if (*word == "mult" || *word == "multiply") return {Operation::Multiply, "*"};
  return {Operation::Divide, ""};
}

// A selected cell's number, read once per line: every pair it is in uses it.
struct Cell {
  double value = 0;
  bool usable = false;  // neither the missing marker nor unreadable
};

Cell readCell(std::string_view cell, std::string_view marker) {
  Cell c;
  if (cell != marker) c.value = readRealBytes(cell, &c.usable);
  return c;
}

// Writes the value of one pair of cells.
void writePair(TableOutput& out, const Cell& left, const Cell& right, Operation op, std::string_view marker) {
  if (!left.usable || !right.usable) return out.put(marker);
  const double x = left.value, y = right.value;
  switch (op) {
    case Operation::Divide:
      return y == 0.0 ? out.put(marker) : out.putReal(x / y);
    case Operation::Subtract:
      return out.putReal(x - y);
    case Operation::Add:
      return out.putReal(x + y);
    case Operation::Multiply:
      return out.putReal(x * y);
  }
}

// The selected column numbers in increasing order, found column by column up to the widest
// line seen so far. Range ends are never used as sizes: a range up to 2^31 - 1 costs no
// more than the columns the table really has.
class Selection {
 public:
  explicit Selection(ColumnRanges ranges) : ranges_(std::move(ranges)) {}

  // How many selected columns lie within a line of `width` fields.
  int within(int width) {
    for (; scanned_ < width; ++scanned_)
      if (selects(ranges_, scanned_ + 1)) chosen_.push_back(scanned_ + 1);
    return static_cast<int>(std::upper_bound(chosen_.begin(), chosen_.end(), width) - chosen_.begin());
  }
  int at(int i) const { return chosen_[static_cast<size_t>(i)]; }

 private:
  ColumnRanges ranges_;
  std::vector<int> chosen_;
  int scanned_ = 0;
};

}  // namespace

void combiTable() {
  const std::optional<QByteArray> file = bytesOption("-file");
  if (!file) fail(kMissingFileMessage);
  const QByteArray outName = bytesOption("-out").value_or(*file + ".out");
  const std::optional<QByteArray> delimWord = bytesOption("-delim");
  const QByteArray delimBytes = delimiterFor(DelimiterTable::Literal, delimWord.value_or("space"));
  const std::string_view delim = view(delimBytes);
  const std::optional<QByteArray> columns = bytesOption("-columns");
  if (!columns) fail();
  Selection selection(parseRanges(QString::fromLocal8Bit(*columns)));
  const std::optional<QByteArray> headerWord = bytesOption("-header");
  const bool header = headerWord && (*headerWord == "yes" || *headerWord == "YES");
  const Function function = functionFor(bytesOption("-function"));
  const std::optional<QByteArray> missingWord = bytesOption("-missing");
  const std::string_view marker = missingWord && *missingWord == "none" ? std::string_view() : std::string_view("NA");

  say("running combiTable()\n\n");
  TableInput in(*file);
  TableOutput out(outName, {*file});

  std::string_view line;
  if (in.next(line)) {
    const std::string firstLine(line);  // the next read reuses the line's bytes
    Fields first;
    first.split(firstLine, delim);
    const int n = static_cast<int>(std::min<size_t>(first.size(), INT32_MAX));
    std::vector<std::string> numbers;
    if (!header)
      for (int c = 1; c <= n; ++c) numbers.push_back(std::to_string(c));
    const auto label = [&](int c) { return header ? first[static_cast<size_t>(c - 1)] : std::string_view(numbers[static_cast<size_t>(c - 1)]); };
    // With the header on, the header line is written only when data follows.
    const bool data = header ? in.next(line) : true;
    if (data) {
      for (int c = 1; c <= n; ++c) {
        if (c > 1) out.put(delim);
        out.put(label(c));
      }
      const int k = selection.within(n);
      for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) {
          out.put(delim);
          out.put(label(selection.at(i)));
          out.put(function.text);
          out.put(label(selection.at(j)));
        }
      out.put('\n');
      Fields cells;
      std::vector<Cell> selected;  // reused from line to line
      if (!header) line = firstLine;
      do {
        if (line.empty()) continue;
        cells.split(line, delim);
        const int m = selection.within(static_cast<int>(std::min<size_t>(cells.size(), INT32_MAX)));
        selected.resize(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i)
          selected[static_cast<size_t>(i)] = readCell(cells[static_cast<size_t>(selection.at(i) - 1)], marker);
        out.put(line);
        for (int i = 0; i < m; ++i)
          for (int j = i + 1; j < m; ++j) {
            out.put(delim);
            writePair(out, selected[static_cast<size_t>(i)], selected[static_cast<size_t>(j)], function.op, marker);
          }
        out.put('\n');
      } while (in.next(line));
    }
  }
  in.close();
  out.close();
}
