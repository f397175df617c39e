// Deflate streams for tests and seed files: gzip members (windowBits 31) or zlib streams (15),
// at any level, with an optional gzip header. Header-only, so the fuzz project uses it too.
#pragma once

#include <zlib.h>

#include <string>

namespace testing_deflate {

// The whole stream, or an empty string when zlib refuses.
inline std::string deflateText(const std::string& text, int level, int windowBits,
                               gz_header* header = nullptr) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  const bool ok = (!header || deflateSetHeader(&zs, header) == Z_OK) &&
                  deflate(&zs, Z_FINISH) == Z_STREAM_END;
  out.resize(ok ? zs.total_out : 0);
  deflateEnd(&zs);
  return out;
}

}  // namespace testing_deflate
