// Small helpers that the hot loops share.
#pragma once

#include <cstdint>

// Forced inlining, for helpers of loops that are compiled twice (plain SSE2 and, chosen at run
// time, VEX encoding): inlined, a helper takes on the encoding of the loop that calls it.
#if defined(__GNUC__) || defined(__clang__)
#define PLUVANT_INLINE inline __attribute__((always_inline))
#else
#define PLUVANT_INLINE inline
#endif

// Bits set in x. Portable x86-64 has no popcount instruction, and the compiler's builtin then
// becomes a library call.
PLUVANT_INLINE int bitCount(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}
