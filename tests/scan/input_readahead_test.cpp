// The text read-ahead: whole pieces of the file in order, its buffer bounds and read errors.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "scan/textreadahead.h"
#include "tests/support/e2e.h"

namespace {

// Everything the reader gives, and its error.
std::pair<std::string, int> readAll(const std::string& path, size_t size, std::vector<size_t>* pieces = nullptr) {
  const int fd = open(path.c_str(), O_RDONLY);
  EXPECT_GE(fd, 0);
  std::vector<char> buffer(size);
  std::string all;
  int error;
  {
    TextReadAhead reader(fd, buffer.data(), size);
    const char* data;
    size_t n;
    while (reader.next(&data, &n)) {
      EXPECT_GT(n, 0u);
      EXPECT_LE(n, TextReadAhead::pieceSize(size));
      if (pieces) pieces->push_back(n);
      all.append(data, n);
    }
    EXPECT_FALSE(reader.next(&data, &n));  // and stays at the end
    error = reader.error();
  }
  close(fd);
  return {all, error};
}

// Pieces of half the buffer, and no larger than kLargestPiece however large the buffer is.
// Each buffer size reads a text of two whole pieces and some more, then the edge cases.
TEST(TextReadAhead, GivesTheWholeFileInWholePieces) {
  e2e::TempDir dir;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += std::to_string(i * 7919 % 100003) + (i % 13 ? " " : "\n");
  for (size_t size : {size_t{2}, size_t{3}, size_t{64}, size_t{4096}, size_t{1} << 20,
                      2 * TextReadAhead::kLargestPiece + 6}) {
    std::string many;
    while (many.size() < 2 * TextReadAhead::pieceSize(size) + 1000) many += text;
    many.resize(2 * TextReadAhead::pieceSize(size) + 1000);
    for (const std::string& content : {many, std::string(), std::string(1, 'x'), many.substr(0, size / 2)}) {
      e2e::writeFile(dir.file("f"), content);
      std::vector<size_t> pieces;
      const auto got = readAll(dir.file("f"), size, &pieces);
      EXPECT_EQ(got.second, 0);
      EXPECT_TRUE(got.first == content) << size << " " << content.size();
      // Pieces are whole except the last.
      for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], TextReadAhead::pieceSize(size));
    }
  }
}

// A buffer too small for a piece of one byte would never reach the end of the file.
TEST(TextReadAhead, RefusesABufferWithoutRoomForTwoPieces) {
  e2e::TempDir dir;
  e2e::writeFile(dir.file("f"), "abc");
  const int fd = open(dir.file("f").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[1];
  for (size_t size : {size_t{0}, size_t{1}}) EXPECT_THROW(TextReadAhead(fd, buffer, size), std::invalid_argument);
  close(fd);
}

TEST(TextReadAhead, ReadErrorIsReported) {
  e2e::TempDir dir;
  ASSERT_EQ(mkdir(dir.file("d").c_str(), 0755), 0);
  const auto got = readAll(dir.file("d"), 4096);
  EXPECT_EQ(got.first, "");
  EXPECT_EQ(got.second, EISDIR);
}

}  // namespace
