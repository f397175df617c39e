// multicount: counts how often each identifier of a list file occurs in one column of a
// table, optionally splitting each cell into several identifiers.
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "utilities/common.h"
#include "utilities/utilities.h"

namespace {

// The list entries in file order with their counts. A repeated identifier keeps its own
// entry, but every occurrence counts for its first entry.
class IdCounts {
 public:
  void add(std::string_view id) {
    starts_.push_back(text_.size());
    text_.append(id.data(), id.size());
  }
  // Called once every identifier is added: the index refers to the stored text.
  void index() {
    starts_.push_back(text_.size());
    counts_.assign(size(), 0);
    first_.reserve(size());
    for (size_t i = 0; i < size(); ++i) first_.emplace(id(i), i);  // keeps the first entry
  }
  void count(std::string_view text) {
    const auto at = first_.find(text);
    if (at != first_.end()) ++counts_[at->second];
  }
  size_t size() const { return starts_.size() - 1; }
  std::string_view id(size_t i) const {
    return std::string_view(text_).substr(starts_[i], starts_[i + 1] - starts_[i]);
  }
  int64_t countOf(size_t i) const { return counts_[i]; }

 private:
  std::string text_;            // every identifier, one after another
  std::vector<size_t> starts_;  // identifier i is text_[starts_[i], starts_[i + 1])
  std::vector<int64_t> counts_;
  std::unordered_map<std::string_view, size_t> first_;
};

}  // namespace

void multiCount() {
  const std::optional<QByteArray> list = byteOption("-list");
  if (!list) fail("You need to specify '-list'.\n\n");
  const QByteArray file = fileOption();
  const QByteArray outName = outputOption(file);
  const QByteArray delim = delimiterOption("-delim", DelimiterTable::Extended, "tab");
  // Any "-iddelim" value turns splitting on.
  const std::optional<QByteArray> idWord = byteOption("-iddelim");
  const QByteArray iddelim = idWord ? delimiterFor(DelimiterTable::Name, *idWord) : QByteArray();
  const int column = intOption("-column", 1);
  if (column < 1) fail("Column must be greater than 1\n");
  const bool header = textOption("-header") == QString("yes");

  say("running multiCount()\n\n");
  TableInput table(file);
  TableInput listFile(*list, "list");
  TableOutput writer(outName, {file, *list});

  IdCounts ids;
  std::string_view line;
  while (listFile.next(line))
    if (!line.empty()) ids.add(line);
  listFile.close();
  ids.index();

  if (header) table.next(line);
  Fields fields;
  std::vector<std::string_view> parts;
  while (table.next(line)) {
    if (line.empty()) continue;
    fields.split(line, view(delim), static_cast<size_t>(column));
    const std::string_view cell = fields.at(static_cast<size_t>(column));
    if (idWord) {
      splitParts(cell, view(iddelim), parts);
      for (const std::string_view part : parts) ids.count(part);
    } else {
      ids.count(cell);
    }
  }

  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) writer.put('\n');
    writer.put(ids.id(i));
    writer.put(' ');
    writer.putInt(ids.countOf(i));
  }
  table.close();
  writer.close();
}
