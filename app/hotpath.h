// Small helpers that the hot loops share.
#pragma once

#include <cstdint>

// The vector instructions the hot loops are built with, decided here alone: SSE2, which every
// x86-64 has, or NEON, which every arm64 has; PLUVANT_NO_SIMD (the PLUVANT_SIMD=OFF build)
// keeps every loop to its scalar form. Each form gives the same bytes.
#if !defined(PLUVANT_NO_SIMD) && defined(__SSE2__)
#define PLUVANT_HAVE_SSE2 1
#endif
#if !defined(PLUVANT_NO_SIMD) && defined(__aarch64__) && defined(__ARM_NEON)
#define PLUVANT_HAVE_NEON 1
#endif
// SSE2 loops built once more in VEX encoding, taken at run time where the processor has AVX.
#if defined(PLUVANT_HAVE_SSE2) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PLUVANT_HAVE_VEX 1
#endif

// Forced inlining, for helpers of loops that are compiled twice (plain SSE2 and, chosen at run
// time, VEX encoding): inlined, a helper takes on the encoding of the loop that calls it.
#if defined(__GNUC__) || defined(__clang__)
#define PLUVANT_INLINE inline __attribute__((always_inline))
#else
#define PLUVANT_INLINE inline
#endif
// Kept out of line: a loop called from many places, each of which would otherwise take a copy.
#if defined(__GNUC__) || defined(__clang__)
#define PLUVANT_NOINLINE __attribute__((noinline))
#else
#define PLUVANT_NOINLINE
#endif

// Bits set in x. Portable x86-64 has no popcount instruction, and the compiler's builtin then
// becomes a library call.
PLUVANT_INLINE int bitCount(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}
