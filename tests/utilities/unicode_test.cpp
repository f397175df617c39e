// Tables in UTF-16 and UTF-32: the byte-order mark that tells them, their decoding to UTF-8
// (whole, and in pieces cut anywhere), and the table reader on such files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e.h"
#include "utilities/lines.h"
#include "utilities/unicode.h"

namespace {

using namespace std::string_literals;

TEST(ByteOrderMark, TellsTheEncodingAndItsSize) {
  struct Case {
    std::string start;
    TextEncoding encoding;
    size_t size;
  } cases[] = {
      {"\xFF\xFE" "a\0"s, TextEncoding::Utf16LE, 2},   {"\xFE\xFF\0a"s, TextEncoding::Utf16BE, 2},
      {"\xFF\xFE\0\0"s, TextEncoding::Utf32LE, 4},     {"\0\0\xFE\xFF"s, TextEncoding::Utf32BE, 4},
      {"\xFF\xFE"s, TextEncoding::Utf16LE, 2},          {"\xFF\xFE\0"s, TextEncoding::Utf16LE, 2},
      {"\xEF\xBB\xBF" "a"s, TextEncoding::Bytes, 0},    {"ab\xFF\xFE"s, TextEncoding::Bytes, 0},
      {"\0\0\xFE"s, TextEncoding::Bytes, 0},            {""s, TextEncoding::Bytes, 0},
      {"\xFE"s, TextEncoding::Bytes, 0},                {"\0\0\0\xFE"s, TextEncoding::Bytes, 0},
  };
  for (const Case& c : cases) {
    size_t size = 99;
    EXPECT_EQ(encodingByMark(c.start, &size), c.encoding) << c.start.size();
    EXPECT_EQ(size, c.size) << c.start.size();
  }
}

// Code points as units of each encoding, without a mark.
std::string encode(const std::vector<uint32_t>& points, TextEncoding e) {
  std::string bytes;
  const auto unit16 = [&](uint32_t u) {
    const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += e == TextEncoding::Utf16LE ? std::string{lo, hi} : std::string{hi, lo};
  };
  for (const uint32_t p : points) {
    if (e == TextEncoding::Utf32LE || e == TextEncoding::Utf32BE) {
      std::string u;
      for (int i = 0; i < 4; ++i) u += static_cast<char>(p >> (8 * i));
      bytes += e == TextEncoding::Utf32LE ? u : std::string(u.rbegin(), u.rend());
    } else if (p >= 0x10000 && p <= 0x10FFFF) {
      unit16(0xD800 + ((p - 0x10000) >> 10));
      unit16(0xDC00 + ((p - 0x10000) & 0x3FF));
    } else {
      unit16(p);
    }
  }
  return bytes;
}

std::string decodeWhole(TextEncoding e, const std::string& in) {
  std::string out(utf8Room(in.size()), '?');
  size_t written = 0;
  EXPECT_EQ(decodeToUtf8(e, in, true, out.data(), &written), in.size());
  return out.substr(0, written);
}

// Decoded in two pieces, the first not at the end: what it leaves goes on with the second.
std::string decodeInPieces(TextEncoding e, const std::string& in, size_t cut) {
  const std::string first = in.substr(0, cut);
  std::string room(utf8Room(first.size()), '?');
  size_t written = 0;
  const size_t used = decodeToUtf8(e, first, false, room.data(), &written);
  return room.substr(0, written) + decodeWhole(e, first.substr(used) + in.substr(cut));
}

TEST(DecodeToUtf8, EveryEncodingAndEveryCut) {
  const std::vector<uint32_t> text = {'a', '\t', 0xE9, 0x20AC, '\r', '\n', 0x1F600, 0, 0xFFFF, 0x10FFFF, 'z'};
  const std::string utf8 = "a\t\xC3\xA9\xE2\x82\xAC\r\n\xF0\x9F\x98\x80"s + '\0' + "\xEF\xBF\xBF\xF4\x8F\xBF\xBFz";
  for (const TextEncoding e : {TextEncoding::Utf16LE, TextEncoding::Utf16BE, TextEncoding::Utf32LE, TextEncoding::Utf32BE}) {
    const std::string in = encode(text, e);
    EXPECT_EQ(decodeWhole(e, in), utf8);
    for (size_t cut = 0; cut <= in.size(); ++cut) EXPECT_EQ(decodeInPieces(e, in, cut), utf8) << cut;
  }
}

TEST(DecodeToUtf8, FaultsBecomeTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    TextEncoding e;
    std::string in;
    std::string out;
  } cases[] = {
      {TextEncoding::Utf16LE, "\x00\xD8" "a\0"s, r + "a"},    // high surrogate, then no low one
      {TextEncoding::Utf16LE, "\x00\xDC" "a\0"s, r + "a"},    // a lone low surrogate
      {TextEncoding::Utf16LE, "\x00\xD8"s, r},                // high surrogate at the end
      {TextEncoding::Utf16BE, "\0a\0"s, "a" + r},             // an odd byte at the end
      {TextEncoding::Utf32LE, "\x00\x00\x11\x00"s, r},        // beyond U+10FFFF
      {TextEncoding::Utf32BE, "\x00\x00\xD8\x00"s, r},        // a surrogate
      {TextEncoding::Utf32LE, "a\0\0\0b\0"s, "a" + r},        // a cut-off unit at the end
  };
  for (const Case& c : cases) EXPECT_EQ(decodeWhole(c.e, c.in), c.out) << c.in.size();
  // Not at the end, an incomplete unit or pair waits for more bytes.
  std::string room(16, '?');
  size_t written = 9;
  EXPECT_EQ(decodeToUtf8(TextEncoding::Utf16LE, "a\0\x00\xD8"s, false, room.data(), &written), 2u);
  EXPECT_EQ(written, 1u);
  EXPECT_EQ(decodeToUtf8(TextEncoding::Utf32BE, "\0\0\0a\0\0"s, false, room.data(), &written), 4u);
  EXPECT_EQ(written, 1u);
}

std::vector<std::string> readAll(const std::string& path) {
  TableInput reader(QByteArray::fromStdString(path));
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.next(line)) lines.push_back(std::string(line));
  reader.rewind();
  std::vector<std::string> again;
  while (reader.next(line)) again.push_back(std::string(line));
  EXPECT_EQ(again, lines);
  EXPECT_FALSE(reader.linesAreFileBytes());
  return lines;
}

std::vector<uint32_t> points(const std::string& ascii) { return std::vector<uint32_t>(ascii.begin(), ascii.end()); }

// The reader hands out the decoded lines, carriage returns removed, also across read blocks
// and after a rewind.
TEST(TableReading, Utf16And32TablesAreReadAsUtf8) {
  e2e::TempDir dir;
  std::string longLine(300000, 'x');
  longLine[150000] = '\t';
  const std::string ascii = "a\tb\r\n\nc\n" + longLine + "\nlast";
  const std::vector<std::string> lines = {"a\tb", "", "c", longLine, "last"};
  const struct {
    TextEncoding e;
    std::string mark;
  } encodings[] = {{TextEncoding::Utf16LE, "\xFF\xFE"}, {TextEncoding::Utf16BE, "\xFE\xFF"},
                   {TextEncoding::Utf32LE, "\xFF\xFE\0\0"s}, {TextEncoding::Utf32BE, "\0\0\xFE\xFF"s}};
  for (const auto& enc : encodings) {
    e2e::writeFile(dir.file("t"), enc.mark + encode(points(ascii), enc.e));
    EXPECT_EQ(readAll(dir.file("t")), lines);
    // Letters beyond ASCII, one of them a surrogate pair in UTF-16.
    e2e::writeFile(dir.file("t"), enc.mark + encode({0xE9, '\n', 0x1F600}, enc.e));
    EXPECT_EQ(readAll(dir.file("t")), (std::vector<std::string>{"\xC3\xA9", "\xF0\x9F\x98\x80"}));
    // The mark alone is an empty file; a mark and one odd byte, one replaced character.
    e2e::writeFile(dir.file("t"), enc.mark);
    EXPECT_EQ(readAll(dir.file("t")), std::vector<std::string>{});
  }
  e2e::writeFile(dir.file("t"), "\xFF\xFE" "a"s);
  EXPECT_EQ(readAll(dir.file("t")), std::vector<std::string>{"\xEF\xBF\xBD"});
}

}  // namespace
