// Tables written in UTF-16 or UTF-32, told by the byte-order mark at their start, are read as
// UTF-8; every other table is read as its bytes.
#pragma once

#include <cstddef>
#include <string_view>

enum class TextEncoding { Bytes, Utf16LE, Utf16BE, Utf32LE, Utf32BE };

// The encoding that a UTF-16 or UTF-32 byte-order mark at the start of `start` names, with the
// mark's size in *markSize; Bytes and 0 for any other start (a UTF-8 mark included). `start`
// holds the file's first 4 bytes, or all of a shorter file: FF FE 00 00 is UTF-32LE.
TextEncoding encodingByMark(std::string_view start, size_t* markSize);

// Room decodeToUtf8 needs at `out` for `size` input bytes.
constexpr size_t utf8Room(size_t size) { return size / 2 * 3 + 3; }

// Decodes the code units at the start of `in` (encoding not Bytes) to UTF-8 at `out`, which
// has room for utf8Room(in.size()) bytes; returns the input bytes used, with the bytes
// written in *written. A unit (or a surrogate pair) cut off by the end of `in` is left for
// the next call, unless atEnd. A lone surrogate, a code point beyond U+10FFFF and an
// incomplete unit at the end give U+FFFD.
size_t decodeToUtf8(TextEncoding encoding, std::string_view in, bool atEnd, char* out, size_t* written);
