#include "genfile/zlib.h"

#include <zlib.h>

#include <stdexcept>

#include "genfile/inflate.h"

namespace genfile {

bool zlib_uncompress_bytes(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                           std::size_t room) {
  return inflate_zlib_stream(begin, end, dest, room);
}

void zlib_compress(char const* begin, char const* end, std::vector<char>* dest,
                   std::size_t offset) {
  if (dest == nullptr) throw std::logic_error("zlib_compress: null destination");
  const uLong source_size = static_cast<uLong>(end - begin);
  uLongf dest_size = compressBound(source_size);
  dest->resize(offset + dest_size);
  const int rc = compress2(reinterpret_cast<Bytef*>(dest->data() + offset), &dest_size,
                           reinterpret_cast<Bytef const*>(begin), source_size, 9);
  if (rc != Z_OK) throw std::logic_error("zlib_compress: compress2 failed");
  dest->resize(offset + dest_size);
}

}  // namespace genfile
