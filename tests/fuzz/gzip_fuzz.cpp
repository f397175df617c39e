// The gzip reader on arbitrary bytes with ISA-L and with zlib: both must fail on the same
// files, and give the same bytes when they do not fail or both fail by an early end. (A
// stream damaged in its last bytes can be taken for damaged by one and for cut short by the
// other, which stops reading only when more input could show the damage.) The same
// bytes as one zlib stream (a BGEN block) must also be accepted alike, with the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "genfile/inflate.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct Outcome {
  std::string bytes;
  bool failed, truncated;
};

Outcome readAll(const std::string& path, genfile::Inflater how, size_t piece) {
  genfile::GzipReader reader(how);
  if (!reader.open(path.c_str())) abort();
  Outcome o{std::string(), false, false};
  std::vector<char> buf(piece);
  for (size_t got; (got = reader.read(buf.data(), piece)) > 0;) o.bytes.append(buf.data(), got);
  o.failed = reader.failed();
  o.truncated = reader.truncated();
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = fuzzsupport::scratchPath("input.gz");
  if (size == 0) return 0;
  // The first byte picks the read size.
  const size_t piece = 1 + (static_cast<size_t>(data[0]) * 97) % 20000;
  fuzzsupport::writeFile(path, data + 1, size - 1);
  const Outcome z = readAll(path, genfile::Inflater::Zlib, piece);
  if (!genfile::isal_built()) return 0;
  const Outcome i = readAll(path, genfile::Inflater::Isal, piece);
  if (z.failed != i.failed) abort();
  if ((!z.failed || (z.truncated && i.truncated)) && z.bytes != i.bytes) abort();

  std::vector<genfile::byte_t> zOut, iOut;
  const genfile::byte_t* begin = data + 1;
  const bool zOk = genfile::inflate_zlib_stream(begin, data + size, &zOut, piece * 8, genfile::Inflater::Zlib);
  const bool iOk = genfile::inflate_zlib_stream(begin, data + size, &iOut, piece * 8, genfile::Inflater::Isal);
  if (zOk != iOk || (zOk && zOut != iOut)) abort();
  return 0;
}
