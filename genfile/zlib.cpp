#include "genfile/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace genfile {

bool zlib_uncompress_bytes(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                           std::size_t room) {
  if (dest == nullptr) throw std::logic_error("zlib_uncompress: null destination");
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
