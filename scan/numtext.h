// Number texts for the result rows, byte for byte what printf writes for "%f", "%.Ne" and
// "%i" in the C locale's form, without printf's cost per value. Values a fast path cannot
// settle with certainty (NaN, infinities, huge values, near-ties) go through snprintf itself.
#pragma once

#include <cstddef>

// Room a caller must leave for one number written by the functions below, except that
// appendFixed of a huge value may need up to kFixedRoomHuge.
constexpr size_t kNumberRoom = 48;
constexpr size_t kFixedRoomHuge = 330;

// "%f": writes at out, returns the end. The point is always '.', as the C locale has it.
char* appendFixed(char* out, double v);
// "%.3e" (digits = 3) or "%.2e" (digits = 2); digits from 1 to 15.
char* appendScientific(char* out, double v, int digits);
// "%i".
char* appendInt(char* out, int v);
