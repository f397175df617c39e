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
