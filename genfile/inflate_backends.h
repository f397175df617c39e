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
  bool truncated = false;  // failed by an early end
  int error_number = 0;    // failed by a read error or a lack of memory: its errno value
};

// A zlib stream over [begin, end): open gives the state (null when it cannot start: then
// failed), inflate fills out and tells end and failure, close frees.
namespace zlib_backend {
void* stream_open(byte_t const* begin, byte_t const* end);
std::size_t stream_inflate(void* state, byte_t const* end, byte_t* out, std::size_t n,
                           bool* ended, bool* failed);
void stream_close(void* state);
// Takes over fd.
std::unique_ptr<GzipReader::Impl> gzip_reader(int fd);
}  // namespace zlib_backend

namespace isal_backend {
void* stream_open(byte_t const* begin, byte_t const* end);
std::size_t stream_inflate(void* state, byte_t const* end, byte_t* out, std::size_t n,
                           bool* ended, bool* failed);
void stream_close(void* state);
std::unique_ptr<GzipReader::Impl> gzip_reader(int fd);
}  // namespace isal_backend

}  // namespace genfile
