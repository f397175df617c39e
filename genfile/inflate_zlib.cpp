// zlib behind genfile/inflate.h: the reference the ISA-L inflater must match.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "genfile/inflate_backends.h"

namespace genfile {
namespace zlib_backend {

bool inflate_stream(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                    std::size_t room) {
  if (dest == nullptr) throw std::logic_error("inflate_zlib_stream: null destination");
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  // Start small and double: memory follows the bytes actually produced.
  const std::size_t in_size = static_cast<std::size_t>(end - begin);
  std::size_t capacity = std::min<std::size_t>(room, std::max<std::size_t>(4096, 4 * in_size));
  dest->resize(capacity);
  std::size_t produced = 0;
  std::size_t consumed = 0;
  int rc = Z_OK;
  bool ok = false;
  for (;;) {
    if (produced == capacity) {
      if (capacity == room) {
        // Full: the stream must end here, with no byte more to give.
        byte_t probe;
        zs.next_out = &probe;
        zs.avail_out = 1;
        zs.next_in = const_cast<byte_t*>(begin + consumed);
        zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in_size - consumed, UINT_MAX));
        rc = inflate(&zs, Z_NO_FLUSH);
        ok = (rc == Z_STREAM_END && zs.avail_out == 1);
        break;
      }
      capacity = std::min(room, std::max<std::size_t>(capacity * 2, 4096));
      dest->resize(capacity);
    }
    zs.next_in = const_cast<byte_t*>(begin + consumed);
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(in_size - consumed, UINT_MAX));
    zs.next_out = dest->data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - produced, UINT_MAX));
    const uInt in_before = zs.avail_in;
    const uInt out_before = zs.avail_out;
    rc = inflate(&zs, Z_NO_FLUSH);
    consumed += in_before - zs.avail_in;
    produced += out_before - zs.avail_out;
    if (rc == Z_STREAM_END) {
      ok = true;
      break;
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    // No progress with input left to give and room to fill: the stream is cut short.
    if (in_before == zs.avail_in && out_before == zs.avail_out) break;
  }
  inflateEnd(&zs);
  if (!ok) return false;
  dest->resize(produced);
  return true;
}

namespace {

class Reader : public GzipReader::Impl {
 public:
  explicit Reader(int fd) : gz_(gzdopen(fd, "rb")) {
    if (gz_ == nullptr) {
      ::close(fd);
      failed = true;
    } else {
      gzbuffer(gz_, 1 << 20);
    }
  }
  ~Reader() override {
    if (gz_ != nullptr) gzclose(gz_);
  }

  std::size_t read(char* buf, std::size_t n) override {
    std::size_t produced = 0;
    while (produced < n) {
      const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(n - produced, INT_MAX));
      const int got = gzread(gz_, buf + produced, piece);
      if (got > 0) produced += static_cast<std::size_t>(got);
      if (got <= 0) {
        // An early end is only recorded (Z_BUF_ERROR) while gzread goes on returning data.
        int status = Z_OK;
        gzerror(gz_, &status);
        if (got < 0 || status != Z_OK) failed = true;
        break;
      }
    }
    return produced;
  }

 private:
  gzFile gz_;
};

}  // namespace

std::unique_ptr<GzipReader::Impl> gzip_reader(int fd) { return std::unique_ptr<GzipReader::Impl>(new Reader(fd)); }

}  // namespace zlib_backend
}  // namespace genfile
