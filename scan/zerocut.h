// Genotype text from gzip files was once taken in the pieces zlib's gzgets returns (a piece
// ends after a line feed or after `piece` bytes) and each piece only up to its first zero
// byte. ZeroCut keeps that reading while the text arrives in chunks of any size: it passes the
// bytes on unchanged except those from a zero byte to the end of its piece.
#pragma once

#include <cstddef>
#include <cstring>

class ZeroCut {
 public:
  explicit ZeroCut(size_t piece) : piece_(piece) {}

  // Calls emit(data, n) for each run of kept bytes of [data, data + n), in order; false as soon
  // as emit returns false.
  template <typename Emit>
  bool apply(const char* data, size_t n, Emit emit) {
    const char* p = data;
    const char* const end = data + n;
    while (p < end) {
      if (dropping_) {
        // Skip to the end of the piece: its line feed or its last byte.
        const size_t left = piece_ - at_;
        const size_t span = left < static_cast<size_t>(end - p) ? left : static_cast<size_t>(end - p);
        const char* lf = static_cast<const char*>(memchr(p, '\n', span));
        if (lf) {
          p = lf + 1;
          at_ = 0;
          dropping_ = false;
        } else {
          p += span;
          at_ += span;
          if (at_ == piece_) {
            at_ = 0;
            dropping_ = false;
          }
        }
        continue;
      }
      // Whole chunks without a zero byte are the usual case: one memchr, one memrchr.
      const char* zero = static_cast<const char*>(memchr(p, '\0', static_cast<size_t>(end - p)));
      const char* stop = zero ? zero : end;
      if (stop > p) {
        const char* lf = static_cast<const char*>(memrchr(p, '\n', static_cast<size_t>(stop - p)));
        at_ = (lf ? static_cast<size_t>(stop - lf - 1) : at_ + static_cast<size_t>(stop - p)) % piece_;
        if (!emit(p, static_cast<size_t>(stop - p))) return false;
      }
      if (!zero) break;
      p = zero + 1;
      if (++at_ == piece_) {
        at_ = 0;
      } else {
        dropping_ = true;
      }
    }
    return true;
  }

 private:
  size_t piece_;
  size_t at_ = 0;  // bytes of the current piece already passed
  bool dropping_ = false;
};
