/*
 * Gives each fuzz process one scratch directory, made by mkdtemp on the first scratchPath call.
 * Every path it hands out is remembered, and an atexit handler deletes those files and then the
 * directory. writeFile aborts if opening, writing or closing fails.
 */
#include "tests/fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace fuzzsupport {

namespace {
std::string scratchDir;
std::vector<std::string> scratchFiles;

// The files go first, because rmdir removes only an empty directory.
void removeScratch() {
  for (const std::string& file : scratchFiles) remove(file.c_str());
  rmdir(scratchDir.c_str());
}
}  // namespace

std::string scratchPath(const std::string& name) {
  if (scratchDir.empty()) {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset; mkdtemp rewrites the XXXXXX in place.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/pluvant-fuzz-XXXXXX";
    if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("no scratch directory");
    scratchDir = pattern;
    atexit(removeScratch);
  }
  scratchFiles.push_back(scratchDir + "/" + name);
  return scratchFiles.back();
}

void writeFile(const std::string& path, const uint8_t* data, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (n > 0 && fwrite(data, 1, n, f) != n) abort();
  if (fclose(f) != 0) abort();
}

}  // namespace fuzzsupport
