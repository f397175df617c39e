// Reading a plain genotype file ahead of its parser: the read-ahead thread (app/workers.h) fills
// one piece of the caller's buffer while the caller works on the other, so that reads overlap
// the work.
#pragma once

#include <cstddef>

#include "app/workers.h"

class TextReadAhead {
 public:
  // Pieces are half the buffer, but at most kLargestPiece: two such pieces stay in the cache
  // between the copy out of the kernel and the parse, and the rest of a large buffer is
  // never touched.
  static constexpr size_t kLargestPiece = size_t{4096} << 10;
  static constexpr size_t pieceSize(size_t bufferSize) {
    return bufferSize / 2 < kLargestPiece ? bufferSize / 2 : kLargestPiece;
  }

  // Reads the open descriptor fd to its end through buffer (size bytes, at least 2, so that
  // a piece holds a byte; a smaller buffer throws std::invalid_argument). The descriptor
  // stays the caller's. Where no thread can be started, next() reads each piece itself, with
  // the same pieces. A failure of the run stops and joins the thread, waiting for the piece
  // it is reading, before the process ends (app/workers.h).
  TextReadAhead(int fd, char* buffer, size_t size);

  // The next piece of the file, valid until the next call. False at the end of the file
  // or after a read error (then error() is its errno value).
  bool next(const char** data, size_t* n);
  int error() const { return error_; }

 private:
  struct Piece {
    char* bytes = nullptr;
    size_t n = 0;
    int error = 0;
  };
  bool fill(Piece& piece) const;  // true when the piece is the last

  const int fd_;
  const size_t piece_;
  int error_ = 0;
  ReadAhead<Piece> ahead_;
};
