#include "utilities/fields.h"

#include <emmintrin.h>

#include <algorithm>

size_t countFields(std::string_view text, std::string_view delim) {
  // One byte: a counting loop the compiler vectorises.
  if (delim.size() == 1) return static_cast<size_t>(std::count(text.begin(), text.end(), delim[0])) + 1;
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
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), needle)));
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
