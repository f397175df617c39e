/*
 * Finds and counts single-byte delimiters sixteen bytes at a time through a match mask, built with
 * SSE2, NEON or a plain loop as the build allows, and splits lines into views that Fields reuses
 * from call to call. Multi-byte delimiters are found with string_view::find, directly or through
 * findDelimiter, and their matches never overlap. Every view points into the text passed in and
 * owns no bytes.
 */
#include "utilities/fields.h"

#include <algorithm>

#include "app/hotpath.h"

#if defined(PLUVANT_HAVE_SSE2)
#include <emmintrin.h>
#elif defined(PLUVANT_HAVE_NEON)
#include <arm_neon.h>
#endif

namespace {

// matchMask(at, needleOf(c)) has bit j set where byte j of the sixteen from at is c.
#if defined(PLUVANT_HAVE_SSE2)
using Needle = __m128i;
PLUVANT_INLINE Needle needleOf(char c) { return _mm_set1_epi8(c); }
unsigned matchMask(const char* at, Needle needle) {
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), needle)));
}
#elif defined(PLUVANT_HAVE_NEON)
using Needle = uint8x16_t;
PLUVANT_INLINE Needle needleOf(char c) { return vdupq_n_u8(static_cast<uint8_t>(c)); }
unsigned matchMask(const char* at, Needle needle) {
  // NEON has no byte mask: each match keeps its bit within its half, and a half's sum is then
  // its eight bits.
  static const uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t bytes = vld1q_u8(reinterpret_cast<const uint8_t*>(at));
  const uint8x16_t bits = vandq_u8(vceqq_u8(bytes, needle), vld1q_u8(kBits));
  // For example, matches at bytes 1 and 9 leave 2 in each half, so the mask is 2 | 2 << 8 = 0x202.
  return static_cast<unsigned>(vaddv_u8(vget_low_u8(bits))) |
         static_cast<unsigned>(vaddv_u8(vget_high_u8(bits))) << 8;
}
#else
using Needle = char;
PLUVANT_INLINE Needle needleOf(char c) { return c; }
unsigned matchMask(const char* at, Needle needle) {
  unsigned mask = 0;
  // Bit j is 1 exactly when byte j equals the needle, as in the vector forms.
  for (unsigned j = 0; j < 16; ++j) mask |= static_cast<unsigned>(at[j] == needle) << j;
  return mask;
}
#endif

}  // namespace

// Requires n >= 1. A multi-byte delimiter is searched again from just past each match, so in "aaa"
// with "aa" only one is found.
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
  const Needle needle = needleOf(c);
  const char* s = text.data();
  size_t i = 0, found = 0;
  for (; i + 16 <= text.size(); i += 16) {
    unsigned mask = matchMask(s + i, needle);
    const size_t inBlock = static_cast<size_t>(bitCount(mask));
    if (found + inBlock < n) {
      found += inBlock;
      continue;
    }
    // Each step clears the lowest set bit, so the one left lowest is the n-th: with three found
    // before, n = 5 and mask 0b10110, one bit is cleared and ctz of 0b10100 gives i + 2.
    for (; found + 1 < n; ++found) mask &= mask - 1;
    return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  for (; i < text.size(); ++i)
    if (s[i] == c && ++found == n) return i;
  return std::string_view::npos;
}

// Fields are delimiters plus one: "a,,b" with "," gives 3, and an empty text gives 1.
size_t countFields(std::string_view text, std::string_view delim) {
  if (delim.size() == 1) {
    const Needle needle = needleOf(delim[0]);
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
  // findDelimiter needs a non-empty delimiter, so this case is settled first: "ab" gives "", "a",
  // "b", "".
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
      // Doubling may move the storage, so out is taken again from fields_.
      fields_.resize(capacity * 2);
      capacity = fields_.size();
      out = fields_.data();
    }
    out[count++] = std::string_view(s + start, at - start);
    start = at + 1;
    // Reaching upTo ends the split at this delimiter, which leaves at least one more field after
    // it.
    return count == upTo;
  };
  bool cut = false;
  // Sixteen bytes compared at once; the delimiters' positions come from the match mask.
  const Needle needle = needleOf(delim);
  size_t i = 0;
  for (; i + 16 <= n && !cut; i += 16) {
    unsigned mask = matchMask(s + i, needle);
    for (; mask != 0 && !cut; mask &= mask - 1) cut = found(i + static_cast<size_t>(__builtin_ctz(mask)));
  }
  if (!cut) {
    for (; i < n && !cut; ++i)
      if (s[i] == delim) cut = found(i);
  }
  // Without a cut the last field runs to the line's end; a line with exactly upTo fields ends here
  // too, with more_ false.
  if (!cut) found(n);
  size_ = count;
  more_ = cut;
}

void Fields::splitAtText(std::string_view line, std::string_view delim, size_t upTo) {
  size_ = 0;
  const auto add = [&](std::string_view field) {
    // Grows to at least sixteen and then by doubling; entries past size_ are left as they are.
    if (size_ == fields_.size()) fields_.resize(std::max<size_t>(16, 2 * size_));
    fields_[size_++] = field;
  };
  size_t start = 0;
  // Each search resumes past the whole delimiter, so matches never overlap.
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
