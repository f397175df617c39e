#include "scan/textranges.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Reads n bytes at offset into out; how many came, fewer at the end of the file or when a
// read fails (then *error is its errno value).
size_t readAt(int fd, char* out, size_t n, int64_t offset, int* error) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, out + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) *error = errno;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// A line that goes on past the range is read in pieces at least this large.
constexpr size_t kTailPiece = size_t{64} << 10;

}  // namespace

RangeLines readRangeLines(int fd, int64_t begin, int64_t end, LargeBytes* text) {
  RangeLines r;
  text->clear();
  // From the byte before the range on: a line starts at begin when that byte is a line feed.
  const int64_t from = begin > 0 ? begin - 1 : 0;
  const size_t span = static_cast<size_t>(end - from);
  const size_t got = readAt(fd, text->extend(span), span, from, &r.error);
  text->truncate(got);
  if (begin > 0) {
    const void* lf = memchr(text->data(), '\n', got);
    if (!lf) {
      // Within a line that an earlier range owns (or before a failed read).
      text->clear();
      return r;
    }
    r.offset = static_cast<size_t>(static_cast<const char*>(lf) - text->data()) + 1;
  }
  if (got < span) {
    r.atEnd = r.error == 0;
  } else {
    // The last line that starts in the range ends at the first line feed from end - 1 on.
    while (text->data()[text->size() - 1] != '\n') {
      const size_t piece = std::max(span, kTailPiece), old = text->size();
      const size_t n = readAt(fd, text->extend(piece), piece, from + static_cast<int64_t>(old), &r.error);
      text->truncate(old + n);
      if (const void* lf = memchr(text->data() + old, '\n', n)) {
        text->truncate(static_cast<size_t>(static_cast<const char*>(lf) - text->data()) + 1);
        break;
      }
      if (n < piece) {
        r.atEnd = r.error == 0;
        break;
      }
    }
  }
  if (r.error != 0) {
    // Only whole lines before the failed read: the line it cut is not read.
    const size_t n = text->size() - r.offset;
    const void* lf = n > 0 ? memrchr(text->data() + r.offset, '\n', n) : nullptr;
    text->truncate(lf ? static_cast<size_t>(static_cast<const char*>(lf) - text->data()) + 1 : r.offset);
  }
  return r;
}

int64_t firstLineBytes(int fd, int64_t limit) {
  char piece[16384];
  int64_t at = 0;
  while (at < limit) {
    int error = 0;
    const size_t want = static_cast<size_t>(std::min<int64_t>(sizeof piece, limit - at));
    const size_t n = readAt(fd, piece, want, at, &error);
    if (const void* lf = memchr(piece, '\n', n)) return at + (static_cast<const char*>(lf) - piece) + 1;
    at += static_cast<int64_t>(n);
    if (n < want) break;
  }
  return std::min(at, limit);
}
