// Arrays of megabytes that the scan fills once and reads many times: in huge pages where the
// system gives them on request, so that filling them costs a few page faults rather than one
// per 4 KB (each costly on virtual machines).
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

struct FreeLargeArray {
  void operator()(void* p) const { std::free(p); }
};

template <class T>
using LargeArray = std::unique_ptr<T[], FreeLargeArray>;

// Room for n values, left unset; null when it cannot be had.
void* allocateLargeBytes(size_t bytes);

template <class T>
LargeArray<T> allocateLarge(size_t n) {
  return LargeArray<T>(static_cast<T*>(allocateLargeBytes(n * sizeof(T))));
}

// Bytes appended at the end, in huge pages once they reach megabytes; the room is kept when
// cleared, so a buffer that is filled again and again faults its pages in once.
class LargeBytes {
 public:
  const char* data() const { return bytes_.get(); }
  char* data() { return bytes_.get(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  void append(const char* p, size_t n);  // throws std::bad_alloc when no room can be had
  // n more bytes at the end, left unset, for the caller to fill; where they start. Throws
  // as append does.
  char* extend(size_t n);
  void truncate(size_t n) {
    if (n < size_) size_ = n;
  }

 private:
  LargeArray<char> bytes_;
  size_t size_ = 0;
  size_t room_ = 0;
};
