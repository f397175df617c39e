#include "genfile/inflate.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

bool inflate_zlib_stream(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                         std::size_t room, Inflater how) {
  if (how == Inflater::Isal && isal_built())
    return isal_backend::inflate_stream(begin, end, dest, room);
  return zlib_backend::inflate_stream(begin, end, dest, room);
}

GzipReader::Impl::~Impl() {}

GzipReader::GzipReader(Inflater how) : how_(how) {}

GzipReader::~GzipReader() { close(); }

bool GzipReader::open(char const* path) {
  close();
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  impl_ = how_ == Inflater::Isal && isal_built() ? isal_backend::gzip_reader(fd)
                                                  : zlib_backend::gzip_reader(fd);
  return true;
}

std::size_t GzipReader::read(char* buf, std::size_t n) {
  if (!impl_ || impl_->failed || n == 0) return 0;
  return impl_->read(buf, n);
}

bool GzipReader::failed() const { return impl_ && impl_->failed; }

void GzipReader::close() { impl_.reset(); }

}  // namespace genfile
