/*
 * Inflates a zlib stream into a vector in doubling steps, so memory follows the bytes produced,
 * and compresses ranges at level 9. ZlibInflater keeps zlib's state across calls: inflate_to
 * appends toward a target size, finish_at checks that the stream ends exactly there, and
 * zlib_uncompress_bytes joins them under a room limit.
 */
#include "genfile/zlib.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace genfile {

ZlibInflater::ZlibInflater(byte_t const* begin, byte_t const* end)
    : m_stream(new z_stream_s()), m_end(end), m_ended(false), m_failed(false) {
  m_stream->next_in = const_cast<byte_t*>(begin);
  // No input is offered at initialisation; each inflate_to round sets avail_in from the bytes left
  // before m_end.
  m_stream->avail_in = 0;
  if (inflateInit(m_stream.get()) != Z_OK) {
    // Without a stream, inflate_to and finish_at then return false without touching zlib.
    m_failed = true;
    m_stream.reset();
  }
}

ZlibInflater::~ZlibInflater() {
  if (m_stream) inflateEnd(m_stream.get());
}

bool ZlibInflater::inflate_to(std::vector<byte_t>* dest, std::size_t size) {
  if (dest == nullptr) throw std::logic_error("ZlibInflater: null destination");
  std::size_t produced = dest->size();
  while (!m_failed && !m_ended && produced < size) {
    // Double the room, starting small: memory follows the bytes actually produced.
    const std::size_t capacity = std::min(size, std::max<std::size_t>(produced * 2, 4096));
    dest->resize(capacity);
    z_stream_s& zs = *m_stream;
    zs.avail_in = static_cast<uInt>(
        std::min<std::size_t>(static_cast<std::size_t>(m_end - zs.next_in), UINT_MAX));
    zs.next_out = dest->data() + produced;
    zs.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity - produced, UINT_MAX));
    const uInt in_before = zs.avail_in;
    const uInt out_before = zs.avail_out;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    produced += out_before - zs.avail_out;
    if (rc == Z_STREAM_END) {
      m_ended = true;
    } else if ((rc != Z_OK && rc != Z_BUF_ERROR) ||
               (in_before == zs.avail_in && out_before == zs.avail_out)) {
      // Corrupt, or no progress with room to fill: the stream is cut short.
      m_failed = true;
    }
  }
  dest->resize(produced);
  return !m_failed;
}

bool ZlibInflater::finish_at(std::vector<byte_t>* dest, std::size_t size) {
  if (!inflate_to(dest, size) || dest->size() != size) return false;
  if (m_ended) return true;
  // Full: the stream must end here, with no byte more to give.
  const std::size_t limit = size + 1;
  if (limit < size) return false;
  return inflate_to(dest, limit) && m_ended && dest->size() == size;
}

bool zlib_uncompress_bytes(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                           std::size_t room) {
  if (dest == nullptr) throw std::logic_error("zlib_uncompress: null destination");
  dest->clear();
  ZlibInflater inflater(begin, end);
  // With no size to meet, any end of the stream within the room is success.
  if (!inflater.inflate_to(dest, room)) return false;
  // Stopping short of room means inflate_to reached the stream's end.
  if (dest->size() < room) return true;
  return inflater.finish_at(dest, room);
}

void zlib_compress(char const* begin, char const* end, std::vector<char>* dest,
                   std::size_t offset) {
  if (dest == nullptr) throw std::logic_error("zlib_compress: null destination");
  const uLong source_size = static_cast<uLong>(end - begin);
  // compressBound is zlib's worst case for source_size, so the output fits; dest_size then shrinks
  // to the bytes written.
  uLongf dest_size = compressBound(source_size);
  dest->resize(offset + dest_size);
  const int rc = compress2(reinterpret_cast<Bytef*>(dest->data() + offset), &dest_size,
                           reinterpret_cast<Bytef const*>(begin), source_size, 9);
  if (rc != Z_OK) throw std::logic_error("zlib_compress: compress2 failed");
  dest->resize(offset + dest_size);
}

}  // namespace genfile
