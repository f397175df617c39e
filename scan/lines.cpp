#include "scan/lines.h"

#include <QStringList>
#include <cstdlib>
#include <cstring>

FieldCount countFields(const QString& line, const QString& delim) {
  FieldCount count;
  if (delim.isEmpty()) {
    // Qt's own rule for an empty separator.
    const QStringList parts = line.split(delim);
    count.parts = parts.size();
    for (int i = parts.size() - 1; i >= 0 && count.emptyAtEnd < 2 && parts[i].isEmpty(); --i)
      ++count.emptyAtEnd;
    return count;
  }
  // Part boundaries, non-overlapping, left to right; remember the last two part starts.
  int start = 0, previousStart = -1, previousEnd = -1;
  count.parts = 1;
  for (int at = line.indexOf(delim); at >= 0; at = line.indexOf(delim, start)) {
    previousStart = start;
    previousEnd = at;
    start = at + delim.size();
    ++count.parts;
  }
  if (start == line.size()) {
    ++count.emptyAtEnd;
    if (previousStart >= 0 && previousStart == previousEnd) ++count.emptyAtEnd;
  }
  return count;
}

LineReader::~LineReader() { free(buf_); }

bool LineReader::next() {
  const ssize_t n = getline(&buf_, &capacity_, f_);
  if (n < 0) return false;
  size_ = static_cast<size_t>(n);
  if (number_ == 0 && size_ >= 3 && memcmp(buf_, "\xEF\xBB\xBF", 3) == 0) {
    memmove(buf_, buf_ + 3, size_ - 3);
    size_ -= 3;
  }
  if (size_ > 0 && buf_[size_ - 1] == '\n') --size_;
  if (size_ > 0 && buf_[size_ - 1] == '\r') --size_;
  buf_[size_] = '\0';
  ++number_;
  return true;
}
