// Genotype text read in byte ranges: every line belongs to exactly one range, is read whole,
// and the ranges' texts together are the file, wherever the ranges end.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "scan/textranges.h"
#include "tests/support/e2e.h"

namespace {

struct TextCase {
  const char* name;
  std::string text;
};

const TextCase kTexts[] = {
    {"one line", "1 rs1 1 A G 0 1 0\n"},
    {"lines of different lengths", "a b\nccccccccccccc dd\ne\nff gg hh\n"},
    {"no line feed at the end", "a b\ncc dd\neee"},
    {"empty lines", "\n\na\n\n\nb\n\n"},
    {"line feeds only", "\n\n\n"},
    {"a line far longer than the rest", "a\n" + std::string(2000, 'x') + "\nb\nc\n"},
    {"one line without a line feed", "abcdef"},
    {"CR LF", "a b\r\nc d\r\n\r\n"},
};

class TextRanges : public ::testing::Test {
 protected:
  e2e::TempDir dir;

  int openText(const std::string& text) {
    const std::string path = dir.file("g.txt");
    e2e::writeFile(path, text);
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    return fd;
  }
};

TEST_F(TextRanges, EveryLineIsReadWholeByTheRangeItStartsIn) {
  for (const TextCase& c : kTexts) {
    const int fd = openText(c.text);
    const int64_t size = static_cast<int64_t>(c.text.size());
    // Range lengths run from 1 byte to size + 1, so the last length puts the whole file in one
    // range; for "abcdef" that means lengths 1 to 7.
    for (int64_t range = 1; range <= size + 1; ++range) {
      SCOPED_TRACE(testing::Message() << c.name << ", ranges of " << range);
      std::string all;
      LargeBytes text;
      // The ranges cover [0, size) in order with no gap or overlap; min clips only the last one.
      for (int64_t begin = 0; begin < size; begin += range) {
        const int64_t end = std::min(size, begin + range);
        // The text buffer is reused for every range, and only the bytes from r.offset on count as
        // this range's own lines.
        const RangeLines r = readRangeLines(fd, begin, end, &text);
        ASSERT_EQ(r.error, 0);
        ASSERT_LE(r.offset, text.size());
        const std::string own(text.data() + r.offset, text.size() - r.offset);
        if (!own.empty()) {
          // The ranges are read in file order, so all.size() is the file offset of this range's
          // first line. That line must start inside [begin, end) and just after a line feed.
          const int64_t at = static_cast<int64_t>(all.size());  // where its first line starts
          EXPECT_GE(at, begin);
          EXPECT_LT(at, end);
          EXPECT_TRUE(at == 0 || c.text[static_cast<size_t>(at) - 1] == '\n');
          // Text that doesn't end in a line feed must run to the end of the file, and the reader
          // must flag atEnd.
          const bool toEnd = at + static_cast<int64_t>(own.size()) == size;
          EXPECT_TRUE(own.back() == '\n' || toEnd);
          EXPECT_TRUE(own.back() == '\n' || r.atEnd);
        }
        all += own;
      }
      // Joining the ranges' texts must give back the file exactly, so no line is lost or read
      // twice.
      EXPECT_EQ(all, c.text);
    }
    close(fd);
  }
}

TEST_F(TextRanges, ARangeBeyondTheEndHoldsNoLine) {
  const int fd = openText("a\nb\n");
  LargeBytes text;
  // The range starts past the file's 4 bytes.
  const RangeLines r = readRangeLines(fd, 10, 20, &text);
  EXPECT_EQ(r.error, 0);
  EXPECT_EQ(text.size() - r.offset, 0u);
  close(fd);
}

// A failed read leaves no text and says why.
TEST_F(TextRanges, AFailedReadGivesItsError) {
  // Reading from a directory descriptor fails with EISDIR, both at offset 0 and at offset 5.
  const int dirFd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dirFd, 0);
  LargeBytes text;
  for (const int64_t begin : {int64_t{0}, int64_t{5}}) {
    const RangeLines r = readRangeLines(dirFd, begin, begin + 100, &text);
    EXPECT_EQ(r.error, EISDIR);
    EXPECT_FALSE(r.atEnd);
    EXPECT_EQ(text.size() - r.offset, 0u);
  }
  close(dirFd);
}

// firstLineBytes counts the first line with its line feed, capped at the limit: "abc\nde\n" gives
// 4, and 40000 'v' bytes with a limit of 1000 give 1000.
TEST_F(TextRanges, FirstLineBytes) {
  struct Case {
    std::string text;
    int64_t limit, bytes;
  };
  const Case cases[] = {
      {"abc\nde\n", 100, 4},
      {"\nabc\n", 100, 1},
      {"abc", 100, 3},
      {"", 100, 0},
      {std::string(40000, 'v') + "\nx\n", 1 << 20, 40001},
      {std::string(40000, 'v') + "\nx\n", 1000, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 10));
    const int fd = openText(c.text);
    EXPECT_EQ(firstLineBytes(fd, c.limit), c.bytes);
    close(fd);
  }
}

}  // namespace
