// combitable: copies a table and appends, per line, one value for every pair of selected
// columns (quotient, difference, sum or product of the two cells).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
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

QString pairValue(const QString& left, const QString& right, Operation op, const QString& marker) {
  if (left == marker || right == marker) return marker;
  bool okLeft = false, okRight = false;
  const double x = readReal(left, &okLeft);
  const double y = readReal(right, &okRight);
  if (!okLeft || !okRight) return marker;
  switch (op) {
    case Operation::Divide:
      return y == 0.0 ? marker : formatReal(x / y);
    case Operation::Subtract:
      return formatReal(x - y);
    case Operation::Add:
      return formatReal(x + y);
    case Operation::Multiply:
      return formatReal(x * y);
  }
  return marker;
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
  const QString delim =
      QString::fromLocal8Bit(delimiterFor(DelimiterTable::Literal, delimWord.value_or("space")));
  const std::optional<QByteArray> columns = bytesOption("-columns");
  if (!columns) fail();
  Selection selection(parseRanges(QString::fromLocal8Bit(*columns)));
  const std::optional<QByteArray> headerWord = bytesOption("-header");
  const bool header = headerWord && (*headerWord == "yes" || *headerWord == "YES");
  const Function function = functionFor(bytesOption("-function"));
  const std::optional<QByteArray> missingWord = bytesOption("-missing");
  const QString marker = missingWord && *missingWord == "none" ? QString() : QString("NA");

  say("running combiTable()\n\n");
  const QString input = QString::fromLocal8Bit(*file);
  TableReader in(input);
  TableWriter writer(QString::fromLocal8Bit(outName), {input});
  QTextStream& out = writer.out();

  QString line;
  if (in.readLine(line)) {
    const QStringList first = splitFields(line, delim);
    const int n = first.size();
    QStringList labels;
    if (header) {
      labels = first;
    } else {
      for (int c = 1; c <= n; ++c) labels << QString::number(c);
    }
    // With the header on, the header line is written only when data follows.
    const bool data = header ? in.readLine(line) : true;
    if (data) {
      QString text = labels.join(delim);
      const int k = selection.within(n);
      for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j)
          text += delim + labels.at(selection.at(i) - 1) + function.text + labels.at(selection.at(j) - 1);
      out << text << '\n';
      do {
        if (line.isEmpty()) continue;
        const QStringList cells = splitFields(line, delim);
        const int m = selection.within(cells.size());
        QString row = line;
        for (int i = 0; i < m; ++i)
          for (int j = i + 1; j < m; ++j)
            row += delim + pairValue(cells.at(selection.at(i) - 1), cells.at(selection.at(j) - 1),
                                     function.op, marker);
        out << row << '\n';
      } while (in.readLine(line));
    }
  }
  in.close();
  writer.close();
}
