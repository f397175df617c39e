// Fields of a table line as views into it. Lines are split at every occurrence of the
// delimiter (exact bytes), empty fields kept: k delimiters give k + 1 fields, an empty line
// one empty field. Modes split only as far as the highest field they use.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

// Position of the first delimiter at or after `from` in text, or npos. The delimiter is not
// empty.
inline size_t findDelimiter(std::string_view text, std::string_view delim, size_t from) {
  if (delim.size() == 1) {
    if (from >= text.size()) return std::string_view::npos;
    // Table fields are mostly short: a plain look at the first bytes costs less than a call.
    const char c = delim[0];
    const char* p = text.data() + from;
    const char* end = text.data() + text.size();
    for (const char* near = end - p > 16 ? p + 16 : end; p < near; ++p)
      if (*p == c) return static_cast<size_t>(p - text.data());
    if (p == end) return std::string_view::npos;
    const void* at = std::memchr(p, c, static_cast<size_t>(end - p));
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : std::string_view::npos;
  }
  return text.find(delim, from);
}

// The number of fields of text.
size_t countFields(std::string_view text, std::string_view delim);

// Position of the n-th delimiter (n >= 1) in text, or npos when it holds fewer.
size_t nthDelimiter(std::string_view text, std::string_view delim, size_t n);

// The first fields of a line, reused from line to line so that splitting allocates nothing
// once the widest line has been seen.
class Fields {
 public:
  // Finds the fields of line up to field number upTo (all when upTo is larger than their
  // number). The last field found ends at its own delimiter, not at the line's end.
  void split(std::string_view line, std::string_view delim, size_t upTo = static_cast<size_t>(-1)) {
    if (upTo == 0) {
      size_ = 0;
      more_ = true;
    } else if (delim.size() == 1) {
      splitAtByte(line, delim[0], upTo);
    } else {
      splitAtText(line, delim, upTo);
    }
  }

  // Fields found; the line's field count when no limit cut the split short.
  size_t size() const { return size_; }
  // True when the line holds fields beyond those found.
  bool more() const { return more_; }
  std::string_view operator[](size_t i) const { return fields_[i]; }
  // Field n (1-based), or the empty text beyond the fields found: no mode reads beyond the end
  // of a short row.
  std::string_view at(size_t n) const { return n >= 1 && n <= size_ ? fields_[n - 1] : std::string_view(); }

 private:
  void splitAtByte(std::string_view line, char delim, size_t upTo);
  void splitAtText(std::string_view line, std::string_view delim, size_t upTo);

  std::vector<std::string_view> fields_;  // the first size_ hold this line's fields
  size_t size_ = 0;
  bool more_ = false;
};

// Splits text at delim like Qt's split with empty parts kept; an empty delimiter gives an empty
// part, then each byte, then an empty part.
void splitParts(std::string_view text, std::string_view delim, std::vector<std::string_view>& parts);
