/*
 * Decodes UTF-16 and UTF-32 input to UTF-8 in pieces, and names the encoding from a byte-order
 * mark. decodeToUtf8 reads code units in the chosen byte order with unit16 or unit32 and writes
 * each code point through putUtf8. It returns the input bytes it used, so a caller can keep the
 * unused tail and pass it again with the next bytes.
 */
#include "utilities/unicode.h"

#include <cstdint>

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Writes 1 to 4 bytes, chosen by the code point's range, and returns the position after them;
// U+FFFD, below 0x10000, gives EF BF BD.
char* putUtf8(char* out, uint32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

uint32_t unit16(const unsigned char* p, bool little) {
  return little ? p[0] | uint32_t(p[1]) << 8 : uint32_t(p[0]) << 8 | p[1];
}

uint32_t unit32(const unsigned char* p, bool little) {
  return little ? p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24
                : uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool isHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

TextEncoding encodingByMark(std::string_view start, size_t* markSize) {
  const auto startsWith = [&](std::string_view mark) { return start.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  *markSize = 4;
  // The UTF-32 marks are tested first because FF FE 00 00 also begins with the UTF-16LE mark.
  if (startsWith("\xFF\xFE\0\0"sv)) return TextEncoding::Utf32LE;
  if (startsWith("\0\0\xFE\xFF"sv)) return TextEncoding::Utf32BE;
  *markSize = 2;
  if (startsWith("\xFF\xFE"sv)) return TextEncoding::Utf16LE;
  if (startsWith("\xFE\xFF"sv)) return TextEncoding::Utf16BE;
  *markSize = 0;
  return TextEncoding::Bytes;
}

size_t decodeToUtf8(TextEncoding encoding, std::string_view in, bool atEnd, char* out, size_t* written) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(in.data());
  const size_t size = in.size();
  const bool little = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf32LE;
  char* const start = out;
  size_t i = 0;
  if (encoding == TextEncoding::Utf32LE || encoding == TextEncoding::Utf32BE) {
    // Fewer than 4 trailing bytes stay unused here, to be handled at the end or by the next call.
    for (; i + 4 <= size; i += 4) {
      const uint32_t c = unit32(p + i, little);
      out = putUtf8(out, c > 0x10FFFF || isHighSurrogate(c) || isLowSurrogate(c) ? kReplacement : c);
    }
  } else {
    while (i + 2 <= size) {
      const uint32_t u = unit16(p + i, little);
      if (!isHighSurrogate(u)) {
        out = putUtf8(out, isLowSurrogate(u) ? kReplacement : u);
        i += 2;
      } else if (i + 4 <= size) {
        const uint32_t low = unit16(p + i + 2, little);
        if (isLowSurrogate(low)) {
          // A pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          out = putUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          i += 4;
        } else {
          out = putUtf8(out, kReplacement);  // the next unit stands on its own
          i += 2;
        }
      } else if (atEnd) {
        out = putUtf8(out, kReplacement);
        i += 2;
      } else {
        break;  // its low half may come with the next bytes
      }
    }
  }
  // At the end, 1 to 3 leftover bytes that make no whole unit become one U+FFFD, and all input
  // counts as used.
  if (atEnd && i < size) {
    out = putUtf8(out, kReplacement);
    i = size;
  }
  *written = static_cast<size_t>(out - start);
  return i;
}
