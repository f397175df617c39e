// zlib behind genfile/inflate.h: the reference the ISA-L inflater must match.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <stdexcept>

#include "genfile/inflate_backends.h"

namespace genfile {
namespace zlib_backend {

void* stream_open(byte_t const* begin, byte_t const*) {
  z_stream* zs = new z_stream();
  zs->next_in = const_cast<byte_t*>(begin);
  if (inflateInit(zs) != Z_OK) {
    delete zs;
    return nullptr;
  }
  return zs;
}

std::size_t stream_inflate(void* state, byte_t const* end, byte_t* out, std::size_t n,
                           bool* ended, bool* failed) {
  z_stream& zs = *static_cast<z_stream*>(state);
  std::size_t produced = 0;
  while (produced < n) {
    zs.avail_in = static_cast<uInt>(std::min<std::size_t>(static_cast<std::size_t>(end - zs.next_in), UINT_MAX));
    zs.next_out = out + produced;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(n - produced, UINT_MAX));
    const uInt in_before = zs.avail_in;
    const uInt out_before = zs.avail_out;
    const int rc = ::inflate(&zs, Z_NO_FLUSH);
    produced += out_before - zs.avail_out;
    if (rc == Z_STREAM_END) {
      *ended = true;
      break;
    }
    // Corrupt, or no progress with room to fill: the stream is cut short.
    if ((rc != Z_OK && rc != Z_BUF_ERROR) || (in_before == zs.avail_in && out_before == zs.avail_out)) {
      *failed = true;
      break;
    }
  }
  return produced;
}

void stream_close(void* state) {
  z_stream* zs = static_cast<z_stream*>(state);
  inflateEnd(zs);
  delete zs;
}

namespace {

class Reader : public GzipReader::Impl {
 public:
  explicit Reader(int fd) : gz_(gzdopen(fd, "rb")) {
    // zlib's own small buffers: reads of 16 KB and more then inflate straight into the
    // caller's buffer, so that damage drops the same windows with either inflater.
    if (gz_ == nullptr) {
      ::close(fd);
      failed = true;
      error_number = ENOMEM;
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
      const int read_errno = errno;
      if (got > 0) produced += static_cast<std::size_t>(got);
      if (got <= 0) {
        // An early end is only recorded (Z_BUF_ERROR) while gzread goes on returning data.
        int status = Z_OK;
        gzerror(gz_, &status);
        if (got < 0 || status != Z_OK) failed = true;
        truncated = got >= 0 && status == Z_BUF_ERROR;
        if (status == Z_ERRNO) error_number = read_errno;
        if (status == Z_MEM_ERROR) error_number = ENOMEM;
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
