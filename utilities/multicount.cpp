// multicount: counts how often each identifier of a list file occurs in one column of a
// table, optionally splitting each cell into several identifiers.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

// The list entries in file order with their counts. A repeated identifier keeps its own
// entry, but every occurrence counts for its first entry.
class IdCounts {
 public:
  void add(const QString& id) {
    if (!first_.contains(id)) first_.insert(id, ids_.size());
    ids_ << id;
    counts_.push_back(0);
  }
  void count(const QString& text) {
    const auto at = first_.constFind(text);
    if (at != first_.constEnd()) ++counts_[static_cast<size_t>(at.value())];
  }
  int size() const { return ids_.size(); }
  const QString& id(int i) const { return ids_.at(i); }
  int64_t countOf(int i) const { return counts_[static_cast<size_t>(i)]; }

 private:
  QStringList ids_;
  std::vector<int64_t> counts_;
  QHash<QString, int> first_;
};

}  // namespace

void multiCount() {
  const std::optional<QString> list = textOption("-list");
  if (!list) fail("You need to specify '-list'.\n\n");
  const QString file = fileOption();
  const QString outName = outputOption(file);
  const QString delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  // Any "-iddelim" value turns splitting on.
  const std::optional<QString> idWord = textOption("-iddelim");
  const QString iddelim = idWord ? delimiterFor(DelimiterTable::Name, *idWord) : QString();
  const int column = intOption("-column", 1);
  if (column < 1) fail("Column must be greater than 1\n");
  const bool header = textOption("-header") == QString("yes");

  say("running multiCount()\n\n");
  TableReader table(file);
  TableReader listFile(*list, "list");
  TableWriter writer(outName, {file, *list});

  IdCounts ids;
  QString line;
  while (listFile.readLine(line))
    if (!line.isEmpty()) ids.add(line);
  listFile.close();

  if (header) table.readLine(line);
  while (table.readLine(line)) {
    if (line.isEmpty()) continue;
    const QString cell = fieldAt(splitFields(line, delim), column);
    if (idWord) {
      for (const QString& part : splitFields(cell, iddelim)) ids.count(part);
    } else {
      ids.count(cell);
    }
  }

  QTextStream& out = writer.out();
  for (int i = 0; i < ids.size(); ++i) {
    if (i > 0) out << '\n';
    out << ids.id(i) << ' ' << ids.countOf(i);
  }
  table.close();
  writer.close();
}
