#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fuzzsupport {

std::string scratchPath(const std::string& name) {
  static const std::string dir = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pluvant-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("no scratch directory");
    return pattern;
  }();
  return dir + "/" + name;
}

void writeFile(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (n > 0 && fwrite(data, 1, n, f) != n) abort();
  if (fclose(f) != 0) abort();
}

}  // namespace fuzzsupport
