#include "genfile/gzip_readahead.h"

#include <new>

namespace genfile {

// Two windows, so that one is read while the other is worked on; under a memory limit one,
// or none at all (then the first window is a read error).
GzipReadAhead::Buffers GzipReadAhead::allocate(std::size_t window) {
  Buffers b;
  try {
    for (; b.count < 2; ++b.count) b.bytes[b.count].reset(new char[window]);
  } catch (std::bad_alloc const&) {
  }
  return b;
}

GzipReadAhead::GzipReadAhead(GzipReader* reader, std::size_t window)
    : reader_(reader),
      window_(window),
      buffers_(allocate(window)),
      ahead_(buffers_.count, [this](Piece& p) { return fill(p); }) {
  for (int k = 0; k < buffers_.count; ++k) ahead_.piece(k).bytes = buffers_.bytes[k].get();
}

bool GzipReadAhead::fill(Piece& piece) const {
  // The reader is used by the read-ahead's thread only.
  if (!piece.bytes) {
    piece.window = Window{nullptr, 0, true, false};
    return true;
  }
  const std::size_t n = reader_->read(piece.bytes, window_);
  piece.window = Window{piece.bytes, n, reader_->failed(), reader_->truncated()};
  return n == 0 || piece.window.failed;
}

GzipReadAhead::Window GzipReadAhead::next() {
  Piece const* piece = ahead_.next();
  // Past the last window there is nothing: its failure, if any, was told with it.
  if (!piece) return Window{ahead_.piece(0).bytes, 0, false, false};
  return piece->window;
}

}  // namespace genfile
