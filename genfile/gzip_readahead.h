// Reads a gzip file ahead of its consumer on the read-ahead thread (app/workers.h): while the
// caller works on one window of inflated bytes, the next is read and inflated.
#pragma once

#include <cstddef>
#include <memory>

#include "app/workers.h"
#include "genfile/inflate.h"

namespace genfile {

class GzipReadAhead {
 public:
  // Starts reading windows of `window` bytes from an open reader, which must outlive this.
  // Where no thread can be started, next() reads each window itself, with the same results.
  // A failure of the run stops and joins the thread before the process ends.
  GzipReadAhead(GzipReader* reader, std::size_t window);

  struct Window {
    char const* bytes;  // valid until the next call
    std::size_t n;      // 0 at the end
    bool failed;        // the reader failed while filling this window
    bool truncated;     // ... by an early end
  };

  // The next window as reader->read(buf, window) would have filled it, in order. After a
  // window of 0 bytes or a failure there is no more.
  Window next();

 private:
  struct Piece {
    char* bytes = nullptr;
    Window window{nullptr, 0, false, false};
  };
  struct Buffers {
    std::unique_ptr<char[]> bytes[2];
    int count = 0;
  };
  static Buffers allocate(std::size_t window);
  bool fill(Piece& piece) const;  // true when the window is the last

  GzipReader* const reader_;
  const std::size_t window_;
  const Buffers buffers_;
  ReadAhead<Piece> ahead_;
};

}  // namespace genfile
