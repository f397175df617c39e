// ZeroCut against what gzgets pieces cut at their first zero byte gave, for random text with
// zero bytes and line feeds, small piece sizes and random chunk boundaries.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>

#include "scan/zerocut.h"
#include "tests/support/e2e.h"

namespace {

// Reads the gzip file back through gzgets, at most length-1 characters per piece, and keeps each
// piece only up to its first zero byte, because strlen stops there.
std::string throughGzgets(const std::string& path, int length) {
  gzFile gz = gzopen(path.c_str(), "rb");
  EXPECT_NE(gz, nullptr);
  std::string kept, piece(static_cast<size_t>(length), '\0');
  while (gzgets(gz, &piece[0], length)) kept.append(piece.c_str(), strlen(piece.c_str()));
  gzclose(gz);
  return kept;
}

TEST(ZeroCut, KeepsWhatGzgetsPiecesGave) {
  std::mt19937 rng(3);
  e2e::TempDir dir;
  const char alphabet[] = {'a', 'b', ' ', '\n', '\0', '\r'};
  for (int round = 0; round < 40; ++round) {
    std::string text(200 + rng() % 400, 'x');
    for (char& c : text) c = alphabet[rng() % sizeof alphabet];
    e2e::writeGzip(dir.file("t.gz"), text);
    for (int length : {2, 3, 4, 7, 16}) {
      SCOPED_TRACE(std::to_string(round) + " / " + std::to_string(length));
      // Built with length-1, the number of characters one gzgets piece can hold.
      ZeroCut cut(static_cast<size_t>(length - 1));
      std::string kept;
      // Text arrives in random chunks of 1 to 9 bytes, so the piece edges of length-1 rarely meet
      // the chunk edges.
      for (size_t at = 0; at < text.size();) {
        const size_t n = std::min<size_t>(1 + rng() % 9, text.size() - at);
        cut.apply(text.data() + at, n, [&](const char* d, size_t k) {
          kept.append(d, k);
          return true;
        });
        at += n;
      }
      EXPECT_EQ(kept, throughGzgets(dir.file("t.gz"), length));
    }
  }
}

TEST(ZeroCut, StopsWhenTheReceiverRefuses) {
  ZeroCut cut(100);
  int calls = 0;
  const std::string text("ab\0cd\nef\0gh\n", 12);
  // The receiver accepts the first piece and refuses the second, so apply must return false and
  // make no third call.
  EXPECT_FALSE(cut.apply(text.data(), text.size(), [&](const char*, size_t) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

}  // namespace
