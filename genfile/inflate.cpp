/*
 * Chooses ISA-L or zlib for each stream or file and forwards to the backend that was chosen.
 * ZlibStream holds one backend state over an in-memory zlib stream, and its failed_ and ended_
 * flags stop all later inflating. inflate_to and finish_at build on inflate, growing a vector only
 * as output arrives. inflate_zlib_stream inflates a whole stream under a byte cap. GzipReader
 * opens the file itself and hands the descriptor to a backend reader.
 */
#include "genfile/inflate.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>

#include "genfile/inflate_backends.h"

namespace genfile {

bool isal_built() {
#ifdef PLUVANT_HAVE_ISAL
  return true;
#else
  return false;
#endif
}

Inflater default_inflater() { return isal_built() ? Inflater::Isal : Inflater::Zlib; }

namespace {
// Asking for Isal in a build without ISA-L quietly gives zlib.
bool use_isal(Inflater how) { return how == Inflater::Isal && isal_built(); }

#ifdef PLUVANT_HAVE_ISAL
namespace isal = isal_backend;
#else
namespace isal = zlib_backend;  // never chosen: use_isal() is false
#endif

// Used when a backend reader cannot be allocated: failure_reason then gives the system's message
// for ENOMEM, and read returns 0.
struct Unreadable : GzipReader::Impl {
  Unreadable() {
    failed = true;
    error_number = ENOMEM;
  }
  std::size_t read(char*, std::size_t) override { return 0; }
};
}  // namespace

ZlibStream::ZlibStream(byte_t const* begin, byte_t const* end, Inflater how)
    : how_(how), end_(end) {
  state_ = use_isal(how_) ? isal::stream_open(begin, end)
                          : zlib_backend::stream_open(begin, end);
  // A null state means the stream could not start, so every inflate call returns 0.
  failed_ = state_ == nullptr;
}

ZlibStream::~ZlibStream() {
  if (state_ == nullptr) return;
  if (use_isal(how_)) {
    isal::stream_close(state_);
  } else {
    zlib_backend::stream_close(state_);
  }
}

std::size_t ZlibStream::inflate(byte_t* out, std::size_t n) {
  if (failed_ || ended_ || n == 0) return 0;
  return use_isal(how_) ? isal::stream_inflate(state_, end_, out, n, &ended_, &failed_)
                        : zlib_backend::stream_inflate(state_, end_, out, n, &ended_, &failed_);
}

bool ZlibStream::inflate_to(std::vector<byte_t>* dest, std::size_t size) {
  if (dest == nullptr) throw std::logic_error("ZlibStream: null destination");
  std::size_t produced = dest->size();
  while (!failed_ && !ended_ && produced < size) {
    // Double the room, starting small: memory follows the bytes actually produced.
    const std::size_t capacity = std::min(size, std::max<std::size_t>(produced * 2, 4096));
    dest->resize(capacity);
    produced += inflate(dest->data() + produced, capacity - produced);
  }
  dest->resize(produced);
  return !failed_;
}

bool ZlibStream::finish_at(std::vector<byte_t>* dest, std::size_t size) {
  // A stream that ends before `size` bytes, or fails, is refused here.
  if (!inflate_to(dest, size) || dest->size() != size) return false;
  if (ended_) return true;
  // Full: the stream must end here, with no byte more to give.
  const std::size_t limit = size + 1;
  // When size is SIZE_MAX the probe limit wraps, so it cannot be checked and the call is refused.
  if (limit < size) return false;
  // Asks for one byte past `size`: a stream that is really done sets ended_ and adds nothing,
  // while any extra byte leaves size + 1 and gives false.
  return inflate_to(dest, limit) && ended_ && dest->size() == size;
}

bool inflate_zlib_stream(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                         std::size_t room, Inflater how) {
  if (dest == nullptr) throw std::logic_error("inflate_zlib_stream: null destination");
  ZlibStream stream(begin, end, how);
  // Start small and double: memory follows the bytes actually produced.
  const std::size_t in_size = static_cast<std::size_t>(end - begin);
  // Example: with a 2000-byte input and a large room, capacity starts at 8000; with a 500-byte
  // input it starts at 4096.
  std::size_t capacity = std::min<std::size_t>(room, std::max<std::size_t>(4096, 4 * in_size));
  dest->resize(capacity);
  std::size_t produced = 0;
  while (!stream.ended() && !stream.failed()) {
    if (produced == capacity) {
      if (capacity == room) {
        // Full: the stream must end here, with no byte more to give.
        byte_t probe;
        // The probe byte is thrown away; any output here means more than `room` bytes. A return of
        // 0 leaves the stream ended or failed, and the loop then stops.
        if (stream.inflate(&probe, 1) != 0) return false;
        continue;
      }
      capacity = std::min(room, std::max<std::size_t>(capacity * 2, 4096));
      dest->resize(capacity);
    }
    produced += stream.inflate(dest->data() + produced, capacity - produced);
  }
  if (stream.failed()) return false;
  dest->resize(produced);
  return true;
}

GzipReader::Impl::~Impl() {}

GzipReader::GzipReader(Inflater how) : how_(how) {}

GzipReader::~GzipReader() { close(); }

bool GzipReader::open(char const* path) {
  close();
  int fd;
  do {
    // Retries an open interrupted by a signal.
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  try {
    impl_ = use_isal(how_) ? isal::gzip_reader(fd) : zlib_backend::gzip_reader(fd);
  } catch (std::bad_alloc const&) {
    // As when zlib cannot get its buffers: the file is open, but it cannot be read.
    ::close(fd);
    impl_.reset(new Unreadable);
  }
  // True even for Unreadable: the failure shows through read() and failed().
  return true;
}

std::size_t GzipReader::read(char* buf, std::size_t n) {
  if (!impl_ || impl_->failed || n == 0) return 0;
  return impl_->read(buf, n);
}

bool GzipReader::failed() const { return impl_ && impl_->failed; }

bool GzipReader::truncated() const { return impl_ && impl_->truncated; }

char const* GzipReader::failure_reason() const {
  if (!failed()) return nullptr;
  // Tested first, because a truncated reader is also failed.
  if (impl_->truncated) return "the gzip stream ends early";
  if (impl_->error_number != 0) return strerror(impl_->error_number);
  return "damaged gzip data";
}

void GzipReader::close() { impl_.reset(); }

}  // namespace genfile
