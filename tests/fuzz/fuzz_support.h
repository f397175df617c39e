// What the fuzz targets share: a scratch file per process for readers that take a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// A path in a scratch directory of this process (under $TMPDIR, else /tmp), made on first use.
std::string scratchPath(const std::string& name);

// Writes n bytes to path, replacing what was there.
void writeFile(const std::string& path, const uint8_t* data, size_t n);

}  // namespace fuzzsupport
