// The inflaters: ISA-L and zlib must accept, refuse and produce the same on every stream, with
// zlib's rules as the reference (damage or an end inside a member fails, members are read
// whole, bytes after the last member that do not start one are ignored).
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "genfile/inflate.h"
#include "genfile/gzip_readahead.h"
#include "tests/support/deflate.h"
#include "tests/support/e2e.h"

using genfile::byte_t;
using genfile::Inflater;

namespace {

// Some kilobytes of text that compress to several deflate blocks.
std::string sampleText(size_t lines) {
  std::string text;
  unsigned x = 12345;
  for (size_t i = 0; i < lines; ++i) {
    // A linear congruential step on unsigned, which wraps modulo 2^32 for a 32-bit unsigned, so
    // every run gives the same text and the same compressed files.
    x = x * 1103515245u + 12345u;
    text += "1 rs" + std::to_string(i) + " " + std::to_string(x % 100000) + " A G 0." +
            std::to_string(x % 1000) + " 0.1 0\n";
  }
  return text;
}

// A deflate stream with a gzip wrapper (optionally with name, comment, extra field and
// header check) or a zlib wrapper.
std::string deflateWith(const std::string& text, int windowBits, gz_header* header = nullptr) {
  // Compression level 6 with the given windowBits; an empty result marks the test failed but is
  // still returned, so the cases that use it fail rather than crash.
  std::string out = testing_deflate::deflateText(text, 6, windowBits, header);
  EXPECT_FALSE(out.empty());
  return out;
}

// In zlib, windowBits 31 is a 15-bit window plus 16, which asks for a gzip wrapper instead of a
// zlib one.
std::string gzipMember(const std::string& text) { return deflateWith(text, 31); }

std::string gzipMemberWithFields(const std::string& text) {
  // Static because gz_header only holds pointers, which must still point at live storage while
  // deflateWith runs; char arrays rather than literals since the header fields take non-const
  // bytes.
  static char name[] = "geno.txt", comment[] = "a comment";
  static unsigned char extra[] = {'A', 'B', 2, 0, 'x', 'y'};
  gz_header h{};
  h.name = reinterpret_cast<Bytef*>(name);
  h.comment = reinterpret_cast<Bytef*>(comment);
  h.extra = extra;
  h.extra_len = sizeof extra;
  // hcrc set makes the header carry a two-byte check, which the wrong-header-check case below
  // flips.
  h.hcrc = 1;
  h.os = 3;
  return deflateWith(text, 31, &h);
}

struct Outcome {
  std::string bytes;
  bool failed;
  // Only read from the reader after the loop; the default lets the brace initialisers name just
  // bytes and failed.
  bool truncated = false;
};

// Reads to the end in calls of at most piece bytes, so results can be compared across read sizes;
// failure and truncation are taken from the reader once the reads stop.
Outcome readAll(const std::string& path, Inflater how, size_t piece) {
  genfile::GzipReader reader(how);
  EXPECT_TRUE(reader.open(path.c_str()));
  Outcome o{std::string(), false};
  std::vector<char> buf(piece);
  for (;;) {
    const size_t got = reader.read(buf.data(), piece);
    o.bytes.append(buf.data(), got);
    // A zero-byte read ends the loop, whether at a clean end or after a failure; its zero bytes
    // are appended first, which changes nothing.
    if (got == 0) break;
  }
  o.failed = reader.failed();
  o.truncated = reader.truncated();
  return o;
}

std::vector<Inflater> inflaters() {
  std::vector<Inflater> all = {Inflater::Zlib};
  // ISA-L joins only in builds that include it; otherwise each test checks zlib alone.
  if (genfile::isal_built()) all.push_back(Inflater::Isal);
  return all;
}

TEST(GzipReader, BothInflatersKeepZlibsRules) {
  const std::string text = sampleText(2000), other = sampleText(300);
  const std::string member = gzipMember(text), second = gzipMember(other);
  const std::string fields = gzipMemberWithFields(text);
  std::string badCrc = member, badLength = member, damaged = member, badMethod = member,
              reservedFlag = member, badHeaderCheck = fields;
  // The gzip trailer is a CRC-32 then the length, four bytes each, so size-6 lands inside the CRC
  // and size-2 inside the length.
  badCrc[badCrc.size() - 6] ^= 1;
  badLength[badLength.size() - 2] ^= 1;
  // Inverts eight bytes in the middle of the compressed data, well past the ten-byte header.
  for (size_t i = member.size() / 2; i < member.size() / 2 + 8; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  // Byte 2 of a gzip header is the compression method, where deflate is 8; byte 3 holds the flags,
  // and 0x20 is a reserved flag bit.
  badMethod[2] = 7;
  reservedFlag[3] |= 0x20;
  // The header check sits right before the deflate data; flip it.
  badHeaderCheck[10 + 2 + 6 + 9 + 10] ^= 1;
  // A lone trailing 0x1f cannot start a member and is ignored like other trailing bytes, while the
  // two magic bytes count as a new member that then ends early, so that case fails as truncated
  // with the first member's text intact.
  struct Case {
    const char* name;
    std::string file;
    bool failed;
    std::string bytes;  // what is read when it does not fail
    bool truncated = false;  // failed by an early end: what came before is all there
  } cases[] = {
      {"one member", member, false, text},
      {"empty file", "", false, ""},
      {"empty member", gzipMember(""), false, ""},
      {"two members", member + second, false, text + other},
      {"empty member between", member + gzipMember("") + second, false, text + other},
      {"name, comment, extra, header check", fields, false, text},
      {"wrong header check", badHeaderCheck, true, ""},
      {"trailing text", member + "garbage\n", false, text},
      {"trailing zeros", member + std::string(1000, '\0'), false, text},
      {"trailing lone magic byte", member + "\x1f", false, text},
      {"trailing magic only", member + "\x1f\x8b", true, text, true},
      {"trailing cut header", member + second.substr(0, 7), true, text, true},
      {"second member cut", member + second.substr(0, second.size() - 3), true, text + other, true},
      {"second member damaged", member + badCrc, true, ""},
      {"wrong CRC", badCrc, true, ""},
      {"wrong CRC, length cut short", badCrc.substr(0, badCrc.size() - 1), true, ""},
      {"wrong length", badLength, true, ""},
      {"damaged data", damaged, true, ""},
      {"unknown method", badMethod, true, ""},
      {"unknown method, header cut short", "\x1f\x8b\x07\x08\x30", true, ""},
      {"reserved flag, header cut short", "\x1f\x8b\x08\x40", true, ""},
      {"reserved flag", reservedFlag, true, ""},
      {"not gzip", text, false, text},
      {"one byte", "x", false, "x"},
      {"lone magic byte", "\x1f", false, "\x1f"},
  };
  e2e::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::writeFile(dir.file("f.gz"), c.file);
    for (const Inflater how : inflaters()) {
      // One byte, an odd size that never lines up with blocks, and 4 MB, more than any case holds
      // in one read.
      for (const size_t piece : {size_t(1), size_t(4093), size_t(1) << 22}) {
        const Outcome o = readAll(dir.file("f.gz"), how, piece);
        EXPECT_EQ(o.failed, c.failed) << "inflater " << static_cast<int>(how) << ", pieces of " << piece;
        EXPECT_EQ(o.truncated, c.truncated);
        if (c.truncated) {
          // All but the last few bytes of a cut member come out.
          EXPECT_GE(o.bytes.size() + 64, c.bytes.size());
          EXPECT_EQ(o.bytes, c.bytes.substr(0, o.bytes.size()));
        }
        if (!c.failed) {
          EXPECT_TRUE(o.bytes == c.bytes);
        }
      }
    }
  }
}

TEST(GzipReader, EveryCutInsideAMemberFails) {
  const std::string text = sampleText(40);
  const std::string member = gzipMember(text);
  e2e::TempDir dir;
  // Every cut point past the magic bytes lies inside the member. Both inflaters give the
  // same bytes before the cut.
  for (size_t cut = 2; cut < member.size(); ++cut) {
    // Cuts start at 2 because an empty file and a lone magic byte are read as plain bytes, not as
    // a cut member.
    SCOPED_TRACE(cut);
    e2e::writeFile(dir.file("f.gz"), member.substr(0, cut));
    std::vector<std::string> given;
    for (const Inflater how : inflaters()) {
      const Outcome o = readAll(dir.file("f.gz"), how, 4096);
      EXPECT_TRUE(o.failed);
      EXPECT_TRUE(o.truncated);
      EXPECT_EQ(o.bytes, text.substr(0, o.bytes.size()));  // what came was right
      given.push_back(o.bytes);
    }
    // The two inflaters must stop at the same point, not just give correct prefixes.
    for (const std::string& g : given) EXPECT_EQ(g.size(), given[0].size());
  }
}

TEST(GzipReader, LargeFileMatchesAcrossReadSizes) {
  // Several input buffers' worth, so that members and reads straddle refills.
  const std::string a = sampleText(150000), b = sampleText(20000);
  e2e::TempDir dir;
  e2e::writeFile(dir.file("f.gz"), gzipMember(a) + gzipMember(b));
  for (const Inflater how : inflaters()) {
    for (const size_t piece : {size_t(65536), size_t(1000003)}) {
      const Outcome o = readAll(dir.file("f.gz"), how, piece);
      EXPECT_FALSE(o.failed);
      EXPECT_TRUE(o.bytes == a + b);
    }
  }
}

TEST(GzipReader, OpenFailureKeepsErrno) {
  for (const Inflater how : inflaters()) {
    genfile::GzipReader reader(how);
    // Cleared first so the ENOENT seen afterwards can only come from open.
    errno = 0;
    EXPECT_FALSE(reader.open("/nonexistent/dir/f.gz"));
    EXPECT_EQ(errno, ENOENT);
  }
  // A directory opens, but reading it fails.
  e2e::TempDir dir;
  for (const Inflater how : inflaters()) {
    // A directory path passes open but fails on the first read, with no bytes given.
    const Outcome o = readAll(dir.path(), how, 4096);
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(o.bytes, "");
  }
}

std::vector<byte_t> bytes(const std::string& s) { return std::vector<byte_t>(s.begin(), s.end()); }

TEST(InflateZlibStream, BothInflatersAgree) {
  const std::string text = sampleText(500);
  const std::string stream = deflateWith(text, 15);
  std::string badAdler = stream, damaged = stream, badCheck = stream, dict = stream,
              bigWindow = stream;
  badAdler.back() ^= 1;
  for (size_t i = stream.size() / 2; i < stream.size() / 2 + 8; ++i) damaged[i] = static_cast<char>(~damaged[i]);
  badCheck[1] ^= 1;
  dict[1] = static_cast<char>(dict[1] ^ 0x20);
  // Recomputes the low five check bits so that the two header bytes, read as one big-endian
  // number, are again a multiple of 31, leaving the dictionary flag as the only fault; for
  // instance 0x78 with high bits 0xa0 gives 30880 % 31 = 4, so the check is 27.
  dict[1] = static_cast<char>((dict[1] & 0xe0) | (31 - ((static_cast<unsigned char>(dict[0]) << 8 | (dict[1] & 0xe0)) % 31)) % 31);
  // The high four bits of the first byte set the window as 2 to the power of that value plus 8, so
  // 8 asks for 2^16; the next line fixes the check bits as above.
  bigWindow[0] = static_cast<char>(0x88);  // 64 KB window
  bigWindow[1] = static_cast<char>((bigWindow[1] & 0xe0) | (31 - ((0x88u << 8 | (bigWindow[1] & 0xe0)) % 31)) % 31);
  // room is the most output allowed: exactly the text's size succeeds, one byte less fails, and
  // bytes after the check value are ignored.
  struct Case {
    const char* name;
    std::string stream;
    size_t room;
    bool ok;
    std::string bytes;
  } cases[] = {
      {"whole", stream, text.size() + 100, true, text},
      {"exact room", stream, text.size(), true, text},
      {"one byte short of room", stream, text.size() - 1, false, ""},
      {"trailing bytes", stream + "xyz", text.size(), true, text},
      {"empty stream", deflateWith("", 15), 0, true, ""},
      {"empty stream, room", deflateWith("", 15), 10, true, ""},
      {"nothing", "", 10, false, ""},
      {"wrong check value", badAdler, text.size(), false, ""},
      {"damaged", damaged, text.size(), false, ""},
      {"wrong header check", badCheck, text.size(), false, ""},
      {"preset dictionary", dict, text.size(), false, ""},
      {"window over 32 KB", bigWindow, text.size(), false, ""},
      {"gzip wrapper", gzipMember(text), text.size(), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Inflater how : inflaters()) {
      std::vector<byte_t> out;
      const std::vector<byte_t> in = bytes(c.stream);
      // The call reports success as a bool; out is compared only when success is expected.
      EXPECT_EQ(genfile::inflate_zlib_stream(in.data(), in.data() + in.size(), &out, c.room, how), c.ok);
      if (c.ok) {
        EXPECT_TRUE(out == bytes(c.bytes));
      }
    }
  }
  // Every cut short of the check value fails.
  for (size_t cut = 0; cut < stream.size(); ++cut) {
    // Every proper prefix, down to empty input, lacks at least part of the Adler-32 check value,
    // so each must fail.
    const std::vector<byte_t> in = bytes(stream.substr(0, cut));
    for (const Inflater how : inflaters()) {
      std::vector<byte_t> out;
      EXPECT_FALSE(genfile::inflate_zlib_stream(in.data(), in.data() + in.size(), &out, text.size(), how)) << cut;
    }
  }
}

}  // namespace

namespace {

TEST(ZlibStream, PiecesGiveTheWholeAndTheSameEnd) {
  const std::string text = sampleText(300);
  const std::string stream = deflateWith(text, 15);
  std::string badAdler = stream;
  badAdler.back() ^= 1;
  struct Case {
    const char* name;
    std::string stream;
    bool ended;
  } cases[] = {{"whole", stream, true},
               {"trailing bytes", stream + "xy", true},
               {"cut short", stream.substr(0, stream.size() - 2), false},
               {"wrong check value", badAdler, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Inflater how : inflaters()) {
      for (const size_t piece : {size_t(1), size_t(7), size_t(5000)}) {
        const std::vector<byte_t> in = bytes(c.stream);
        genfile::ZlibStream z(in.data(), in.data() + in.size(), how);
        std::string out;
        std::vector<byte_t> buf(piece);
        // Inflates until the stream ends or fails; the one-byte and seven-byte pieces force many
        // calls within a single deflate block.
        while (!z.ended() && !z.failed()) {
          const size_t got = z.inflate(buf.data(), piece);
          out.append(reinterpret_cast<const char*>(buf.data()), got);
        }
        EXPECT_EQ(z.ended(), c.ended);
        // In these cases ended and failed are exact opposites: a stream cut short fails rather
        // than staying open.
        EXPECT_EQ(z.failed(), !c.ended);
        EXPECT_EQ(out, text.substr(0, out.size()));
        if (c.ended) {
          EXPECT_EQ(out.size(), text.size());
        }
      }
    }
  }
}

}  // namespace

namespace {

// The windows read ahead are those a plain reader gives, failure included.
std::vector<Outcome> windows(const std::string& path, size_t window, bool ahead) {
  genfile::GzipReader reader;
  EXPECT_TRUE(reader.open(path.c_str()));
  std::vector<Outcome> all;
  // A null pointer selects plain reads from the same reader, so both paths share the loop below.
  std::unique_ptr<genfile::GzipReadAhead> readAhead(ahead ? new genfile::GzipReadAhead(&reader, window) : nullptr);
  std::vector<char> buf(window);
  for (;;) {
    Outcome o{std::string(), false};
    size_t n;
    if (readAhead) {
      const genfile::GzipReadAhead::Window w = readAhead->next();
      n = w.n;
      o.failed = w.failed;
      o.bytes.assign(w.bytes, n);
    } else {
      n = reader.read(buf.data(), window);
      o.failed = reader.failed();
      o.bytes.assign(buf.data(), n);
    }
    all.push_back(o);
    // The failing window is kept before the break, so the two lists also match on where the
    // failure comes.
    if (n == 0 || o.failed) break;
  }
  return all;
}

TEST(GzipReadAhead, GivesTheWindowsInOrder) {
  const std::string a = sampleText(60000), b = sampleText(5000);
  std::string damaged = gzipMember(b);
  damaged[damaged.size() - 6] ^= 1;
  e2e::TempDir dir;
  e2e::writeFile(dir.file("good.gz"), gzipMember(a) + gzipMember(b));
  e2e::writeFile(dir.file("bad.gz"), gzipMember(a) + damaged);
  for (const char* name : {"good.gz", "bad.gz"}) {
    SCOPED_TRACE(name);
    const std::vector<Outcome> plain = windows(dir.file(name), 100000, false);
    const std::vector<Outcome> ahead = windows(dir.file(name), 100000, true);
    ASSERT_EQ(plain.size(), ahead.size());
    // More than five windows of 100000 bytes, so the read-ahead really runs ahead of the caller.
    ASSERT_GT(plain.size(), 5u);
    for (size_t i = 0; i < plain.size(); ++i) {
      EXPECT_TRUE(plain[i].bytes == ahead[i].bytes) << i;
      EXPECT_EQ(plain[i].failed, ahead[i].failed) << i;
    }
  }
  // Left early, the thread stops; asked past the end, it gives nothing.
  genfile::GzipReader reader;
  ASSERT_TRUE(reader.open(dir.file("good.gz").c_str()));
  {
    // Destroyed after one window, while more of the file is left; the test expects this to end
    // cleanly rather than hang.
    genfile::GzipReadAhead early(&reader, 4096);
    EXPECT_EQ(early.next().n, 4096u);
  }
  e2e::writeFile(dir.file("small.gz"), gzipMember("abc"));
  // The same reader is opened again on a new file after the earlier read-ahead is gone.
  ASSERT_TRUE(reader.open(dir.file("small.gz").c_str()));
  genfile::GzipReadAhead ahead(&reader, 4096);
  const genfile::GzipReadAhead::Window first = ahead.next();
  EXPECT_EQ(std::string(first.bytes, first.n), "abc");
  for (int i = 0; i < 3; ++i) {
    const genfile::GzipReadAhead::Window past = ahead.next();
    EXPECT_EQ(past.n, 0u);
    EXPECT_FALSE(past.failed);
  }
}

}  // namespace

namespace {

// Level 0 writes stored blocks, so the member grows byte for byte with the text, which lets the
// size search below hit an exact size.
std::string storedMember(const std::string& text) { return testing_deflate::deflateText(text, 0, 31); }

TEST(GzipReader, MemberEndsAcrossInputRefills) {
  // The reader takes 1 MB of input at a time: put the end of a small member, its trailer
  // included, at every offset around that boundary.
  const std::string small = sampleText(3), tail = gzipMember(small);
  std::string badTail = tail;
  badTail[badTail.size() - 7] ^= 1;  // its CRC
  const size_t boundary = 1 << 20;
  e2e::TempDir dir;
  for (size_t j = 0; j < 24; ++j) {
    // For j from 0 to 23, the small member ends at the 1 MB boundary (j = 0) or up to 23 bytes
    // past it.
    const size_t want = boundary - tail.size() + j;  // the first member's size
    std::string text = sampleText(30000).substr(0, want);
    std::string first = storedMember(text);
    // Stored block headers make the size slightly nonlinear, so the text length is corrected by
    // the difference, at most eight times, and the assertion checks that the exact size was
    // reached.
    for (int step = 0; step < 8 && first.size() != want; ++step) {
      text.resize(text.size() + want - first.size());
      first = storedMember(text);
    }
    ASSERT_EQ(first.size(), want);
    for (const std::string* second : {&tail, static_cast<const std::string*>(&badTail)}) {
      SCOPED_TRACE(std::to_string(j) + (second == &tail ? " good" : " bad CRC"));
      // The final newline is trailing text after the last member, which is ignored.
      e2e::writeFile(dir.file("f.gz"), first + *second + "\n");
      for (const Inflater how : inflaters()) {
        const Outcome o = readAll(dir.file("f.gz"), how, 1 << 16);
        EXPECT_EQ(o.failed, second != &tail);
        EXPECT_FALSE(o.truncated);
        if (!o.failed) {
          EXPECT_TRUE(o.bytes == text + small);
        }
      }
    }
  }
}

}  // namespace

namespace {

// Writes bits the deflate way: values from the low bit, Huffman codes from the high bit.
struct BitWriter {
  std::string out;
  unsigned pending = 0;
  int size = 0;
  void bits(unsigned value, int n) {
    for (int i = 0; i < n; ++i) put((value >> i) & 1);
  }
  void code(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) put((value >> i) & 1);
  }
  void put(unsigned bit) {
    pending |= bit << size;
    if (++size == 8) {
      out += static_cast<char>(pending);
      pending = 0;
      size = 0;
    }
  }
  std::string done() {
    // A partial last byte is written with its unused high bits zero.
    if (size > 0) out += static_cast<char>(pending);
    return out;
  }
};

TEST(GzipReader, DamageFoundLateKeepsTheBytesBeforeIt) {
  // One fixed-code block: 20000 literals, then a match reaching back 30000 bytes, before the
  // start of the data. zlib fails the read whose window holds that match and none before it;
  // so must ISA-L, which inflates ahead of a small caller buffer in its own.
  BitWriter w;
  w.bits(1, 1);  // last block
  w.bits(1, 2);  // fixed codes
  // In the fixed code, literals 0 to 143 are 8-bit codes from 0x30 up, so 'a' is 0x30 + 'a'.
  for (int i = 0; i < 20000; ++i) w.code(0x30 + 'a', 8);
  // The 7-bit code 1 is length symbol 257, a match of 3 bytes with no extra bits.
  w.code(1, 7);              // length 3
  w.code(29, 5);             // distances 24577 to 32768
  // Distance code 29 takes 13 extra bits above its base 24577; 30000 - 24577 = 5423 gives distance
  // 30000, which reaches before the 20000 bytes written.
  w.bits(30000 - 24577, 13);
  // The 7-bit code 0 is symbol 256, the end of the block.
  w.code(0, 7);              // end of block
  const std::string file = std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10) + w.done() + std::string(8, '\0');
  e2e::TempDir dir;
  e2e::writeFile(dir.file("f.gz"), file);
  for (const Inflater how : inflaters()) {
    for (const size_t window : {size_t(4096), size_t(16384), size_t(1) << 21}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(how)) + " / " + std::to_string(window));
      genfile::GzipReader reader(how);
      ASSERT_TRUE(reader.open(dir.file("f.gz").c_str()));
      std::vector<char> buf(window);
      size_t whole = 0;  // bytes of the reads that did not fail
      for (;;) {
        const size_t n = reader.read(buf.data(), window);
        if (reader.failed()) break;
        // Every read that does not fail is a full window of the literal 'a'.
        ASSERT_EQ(n, window);
        EXPECT_EQ(std::string(buf.data(), n), std::string(n, 'a'));
        whole += n;
      }
      // Whole windows that come before the match: with 4096, 20000/4096 = 4 windows make 16384;
      // with 16384 one window; with 2 MB none, since the first read already holds the match.
      EXPECT_EQ(whole, 20000 / window * window);
      EXPECT_FALSE(reader.truncated());
    }
  }
}

}  // namespace
