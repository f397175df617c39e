#include "scan/textreadahead.h"

#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace {
// An empty piece would never reach the end of the file.
size_t checkedPiece(size_t size) {
  const size_t piece = TextReadAhead::pieceSize(size);
  if (piece == 0) throw std::invalid_argument("TextReadAhead: a buffer of at least 2 bytes");
  return piece;
}
}  // namespace

TextReadAhead::TextReadAhead(int fd, char* buffer, size_t size)
    : fd_(fd), piece_(checkedPiece(size)), ahead_(2, [this](Piece& p) { return fill(p); }) {
  ahead_.piece(0).bytes = buffer;
  ahead_.piece(1).bytes = buffer + piece_;
}

bool TextReadAhead::fill(Piece& piece) const {
  // The whole piece: fewer, larger reads.
  piece.n = 0;
  piece.error = 0;
  while (piece.n < piece_) {
    const ssize_t got = read(fd_, piece.bytes + piece.n, piece_ - piece.n);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) piece.error = errno;
      return true;
    }
    piece.n += static_cast<size_t>(got);
  }
  return false;
}

bool TextReadAhead::next(const char** data, size_t* n) {
  // Bytes that came before an error are still given; the error follows.
  while (const Piece* piece = ahead_.next()) {
    error_ = piece->error;
    if (piece->n > 0) {
      *data = piece->bytes;
      *n = piece->n;
      return true;
    }
  }
  return false;
}
