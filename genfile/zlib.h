// zlib compression helpers for BGEN probability blocks.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "genfile/inflate.h"
#include "genfile/types.h"

namespace genfile {

// Inflates one zlib stream piece by piece, so that a caller can judge the first bytes before
// it takes more: what a file claims then costs nothing until the data bear it out. Inflates
// through genfile/inflate.h (ISA-L when built with it).
class ZlibInflater {
 public:
  ZlibInflater(byte_t const* begin, byte_t const* end);
  ~ZlibInflater();
  ZlibInflater(ZlibInflater const&) = delete;
  ZlibInflater& operator=(ZlibInflater const&) = delete;

  // Appends inflated bytes to *dest until it holds `size` bytes or the stream ends; *dest
  // grows only as output arrives. False when the stream is corrupt or cut short.
  bool inflate_to(std::vector<byte_t>* dest, std::size_t size);

  // Inflates up to `size` bytes as inflate_to does; true only when the stream then ends with
  // *dest holding exactly `size` bytes.
  bool finish_at(std::vector<byte_t>* dest, std::size_t size);

  // The stream is damaged or ends inside (rather than holding more or fewer bytes than asked).
  bool failed() const { return m_stream.failed(); }

 private:
  ZlibStream m_stream;
};


// Inflates the zlib stream [begin, end) into *dest, which ends up holding exactly the
// inflated bytes. At most `room` bytes are accepted; the output buffer grows only as output
// arrives, so a size claimed by a file never decides an allocation by itself. Returns false
// when the stream is corrupt, cut short, or inflates to more than `room` bytes.
bool zlib_uncompress_bytes(byte_t const* begin, byte_t const* end, std::vector<byte_t>* dest,
                           std::size_t room);

template <typename T>
bool zlib_uncompress(byte_t const* begin, byte_t const* end, std::vector<T>* dest,
                     std::size_t room) {
  static_assert(sizeof(T) == 1, "zlib_uncompress inflates into byte vectors");
  return zlib_uncompress_bytes(begin, end, reinterpret_cast<std::vector<byte_t>*>(dest), room);
}

// Compresses [begin, end) with zlib at level 9 into *dest from position `offset` on; the
// first `offset` bytes of *dest stay as they were (zero-filled where *dest was shorter).
// Throws std::logic_error for a null dest or when zlib fails.
void zlib_compress(char const* begin, char const* end, std::vector<char>* dest,
                   std::size_t offset = 0);

}  // namespace genfile
