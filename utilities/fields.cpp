#include "utilities/fields.h"

#include <emmintrin.h>

#include <algorithm>

#include "app/hotpath.h"

namespace {

unsigned matchMask(const char* at, __m128i needle) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), needle)));
}

}  // namespace

size_t nthDelimiter(std::string_view text, std::string_view delim, size_t n) {
  if (delim.size() != 1) {
    size_t at = 0;
    for (size_t found = 0;; at += delim.size()) {
      at = text.find(delim, at);
      if (at == std::string_view::npos || ++found == n) return at;
    }
  }
  // Sixteen bytes at a time: whole blocks are counted, the block holding the n-th is searched.
  const char c = delim[0];
  const __m128i needle = _mm_set1_epi8(c);
  const char* s = text.data();
  size_t i = 0, found = 0;
  for (; i + 16 <= text.size(); i += 16) {
    unsigned mask = matchMask(s + i, needle);
    const size_t inBlock = static_cast<size_t>(bitCount(mask));
    if (found + inBlock < n) {
      found += inBlock;
      continue;
    }
    for (; found + 1 < n; ++found) mask &= mask - 1;
    return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  for (; i < text.size(); ++i)
    if (s[i] == c && ++found == n) return i;
  return std::string_view::npos;
}

size_t countFields(std::string_view text, std::string_view delim) {
  if (delim.size() == 1) {
    const __m128i needle = _mm_set1_epi8(delim[0]);
    size_t i = 0, n = 1;
    for (; i + 16 <= text.size(); i += 16) n += static_cast<size_t>(bitCount(matchMask(text.data() + i, needle)));
    for (; i < text.size(); ++i) n += text[i] == delim[0];
    return n;
  }
  size_t n = 1;
  for (size_t at = 0; (at = text.find(delim, at)) != std::string_view::npos; at += delim.size()) ++n;
  return n;
}

void splitParts(std::string_view text, std::string_view delim, std::vector<std::string_view>& parts) {
  parts.clear();
  if (delim.empty()) {
    parts.push_back(std::string_view());
    for (size_t i = 0; i < text.size(); ++i) parts.push_back(text.substr(i, 1));
    parts.push_back(std::string_view());
    return;
  }
  size_t start = 0;
  for (size_t at; (at = findDelimiter(text, delim, start)) != std::string_view::npos; start = at + delim.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
}

void Fields::splitAtByte(std::string_view line, char delim, size_t upTo) {
  const char* s = line.data();
  const size_t n = line.size();
  // Views are written through a local pointer and count, kept in registers; the store grows
  // only for a line wider than any before.
  if (fields_.size() < 16) fields_.resize(16);
  std::string_view* out = fields_.data();
  size_t count = 0, capacity = fields_.size(), start = 0;
  const auto found = [&](size_t at) {
    if (count == capacity) {
      fields_.resize(capacity * 2);
      capacity = fields_.size();
      out = fields_.data();
    }
    out[count++] = std::string_view(s + start, at - start);
    start = at + 1;
    return count == upTo;
  };
  bool cut = false;
  // Sixteen bytes compared at once; the delimiters' positions come from the match mask.
  const __m128i needle = _mm_set1_epi8(delim);
  size_t i = 0;
  for (; i + 16 <= n && !cut; i += 16) {
    unsigned mask = matchMask(s + i, needle);
    for (; mask != 0 && !cut; mask &= mask - 1) cut = found(i + static_cast<size_t>(__builtin_ctz(mask)));
  }
  if (!cut) {
    for (; i < n && !cut; ++i)
      if (s[i] == delim) cut = found(i);
  }
  if (!cut) found(n);
  size_ = count;
  more_ = cut;
}

void Fields::splitAtText(std::string_view line, std::string_view delim, size_t upTo) {
  size_ = 0;
  const auto add = [&](std::string_view field) {
    if (size_ == fields_.size()) fields_.resize(std::max<size_t>(16, 2 * size_));
    fields_[size_++] = field;
  };
  size_t start = 0;
  for (size_t at; (at = findDelimiter(line, delim, start)) != std::string_view::npos; start = at + delim.size()) {
    add(line.substr(start, at - start));
    if (size_ == upTo) {
      more_ = true;
      return;
    }
  }
  add(line.substr(start));
  more_ = false;
}
