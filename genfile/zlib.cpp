#include "genfile/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace genfile {

ZlibInflater::ZlibInflater(byte_t const* begin, byte_t const* end) : m_stream(begin, end) {}

ZlibInflater::~ZlibInflater() {}

bool ZlibInflater::inflate_to(std::vector<byte_t>* dest, std::size_t size) {
  if (dest == nullptr) throw std::logic_error("ZlibInflater: null destination");
  std::size_t produced = dest->size();
  while (!m_stream.failed() && !m_stream.ended() && produced < size) {
    // Double the room, starting small: memory follows the bytes actually produced.
    const std::size_t capacity = std::min(size, std::max<std::size_t>(produced * 2, 4096));
    dest->resize(capacity);
    produced += m_stream.inflate(dest->data() + produced, capacity - produced);
  }
  dest->resize(produced);
  return !m_stream.failed();
}

bool ZlibInflater::finish_at(std::vector<byte_t>* dest, std::size_t size) {
  if (!inflate_to(dest, size) || dest->size() != size) return false;
  if (m_stream.ended()) return true;
  // Full: the stream must end here, with no byte more to give.
  const std::size_t limit = size + 1;
  if (limit < size) return false;
  return inflate_to(dest, limit) && m_stream.ended() && dest->size() == size;
}

bool zlib_uncompress_bytes(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                           std::size_t room) {
  if (dest == nullptr) throw std::logic_error("zlib_uncompress: null destination");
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
