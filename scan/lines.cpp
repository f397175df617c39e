#include "scan/lines.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The count of found single-character delimiters; whether the line ends with one, and whether
// the character before that is one too (or there is none, the line being the delimiter).
FieldCount endOfParts(int found, bool lastEmpty, bool beforeLast) {
  FieldCount count;
  count.parts = found + 1;
  if (lastEmpty) count.emptyAtEnd = found > 0 && beforeLast ? 2 : 1;
  return count;
}

}  // namespace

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
  if (delim.size() == 1) {
    // One character: a count, without a search per part (a line can hold a million).
    const QChar c = delim.at(0);
    const QChar* const text = line.constData();
    const int size = line.size();
    int found = 0;
    for (int i = 0; i < size; ++i) found += text[i] == c;
    return endOfParts(found, size == 0 || text[size - 1] == c, size <= 1 || text[size - 2] == c);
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

FieldCount countFields(const char* line, size_t size, const QString& delim) {
  const QChar c = delim.size() == 1 ? delim.at(0) : QChar();
  if (c.unicode() != 0 && c.unicode() < 0x80 && size <= static_cast<size_t>(INT_MAX)) {
    // Bytes below 0x80 are the same characters in every local encoding, so a line of those
    // alone is counted as it stands, without a copy in UTF-16.
    const char d = static_cast<char>(c.unicode());
    unsigned high = 0;
    int found = 0;
    for (size_t i = 0; i < size; ++i) {
      high |= static_cast<unsigned char>(line[i]);
      found += line[i] == d;
    }
    if (high < 0x80) return endOfParts(found, size == 0 || line[size - 1] == d, size <= 1 || line[size - 2] == d);
  }
  return countFields(QString::fromLocal8Bit(line, static_cast<int>(std::min(size, static_cast<size_t>(INT_MAX)))), delim);
}

LineReader::~LineReader() { free(buf_); }

bool LineReader::append(const char* bytes, size_t n) {
  if (size_ + n + 1 > capacity_) {
    const size_t want = std::max(size_ + n + 1, 2 * capacity_);
    char* more = static_cast<char*>(realloc(buf_, want));
    if (!more) {
      noMemory_ = true;
      errno = ENOMEM;
      return false;
    }
    buf_ = more;
    capacity_ = want;
  }
  memcpy(buf_ + size_, bytes, n);
  size_ += n;
  return true;
}

bool LineReader::next() {
  constexpr size_t kPiece = size_t{256} << 10;
  if (noMemory_) return false;
  if (!piece_) {
    piece_.reset(new (std::nothrow) char[kPiece]);
    if (!piece_) {
      noMemory_ = true;
      errno = ENOMEM;
      return false;
    }
  }
  size_ = 0;
  bool any = false;
  for (;;) {
    if (pos_ == end_) {
      pos_ = 0;
      end_ = fread(piece_.get(), 1, kPiece, f_);
      if (ferror(f_)) return false;  // no part of a line as if it were one
      if (end_ == 0) break;
    }
    any = true;
    const char* const start = piece_.get() + pos_;
    const char* const lineFeed = static_cast<const char*>(memchr(start, '\n', end_ - pos_));
    const size_t take = lineFeed ? static_cast<size_t>(lineFeed - start) + 1 : end_ - pos_;
    if (!append(start, take)) return false;
    pos_ += take;
    if (lineFeed) break;
  }
  if (!any) return false;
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
