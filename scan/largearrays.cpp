#include "scan/largearrays.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

void* allocateLargeBytes(size_t bytes) {
  constexpr size_t kHugePage = size_t{2} << 20;
  if (bytes < kHugePage) return std::malloc(bytes > 0 ? bytes : 1);
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (p) madvise(p, rounded, MADV_HUGEPAGE);  // advice only: without it, small pages
  return p;
}

void LargeBytes::append(const char* p, size_t n) {
  if (n > 0) std::memcpy(extend(n), p, n);
}

char* LargeBytes::extend(size_t n) {
  if (n > room_ - size_) {
    // Room doubles as it grows; a first room of a huge page would fault in 2 MB for a line
    // of kilobytes.
    const size_t room = std::max({2 * room_, size_ + n, size_t{64} << 10});
    LargeArray<char> grown(static_cast<char*>(allocateLargeBytes(room)));
    if (!grown) throw std::bad_alloc();
    if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
    bytes_ = std::move(grown);
    room_ = room;
  }
  char* const at = bytes_.get() + size_;
  size_ += n;
  return at;
}
