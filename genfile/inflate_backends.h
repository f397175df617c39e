// The two inflaters behind genfile/inflate.h. Only inflate*.cpp include this.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "genfile/inflate.h"

namespace genfile {

struct GzipReader::Impl {
  virtual ~Impl();
  virtual std::size_t read(char* buf, std::size_t n) = 0;
  bool failed = false;
};

namespace zlib_backend {
bool inflate_stream(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                    std::size_t room);
// Takes over fd.
std::unique_ptr<GzipReader::Impl> gzip_reader(int fd);
}  // namespace zlib_backend

namespace isal_backend {
bool inflate_stream(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                    std::size_t room);
std::unique_ptr<GzipReader::Impl> gzip_reader(int fd);
}  // namespace isal_backend

}  // namespace genfile
