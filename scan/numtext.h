// Number texts for the result rows, byte for byte what printf writes for "%f", "%.Ne" and
// "%i" in a locale with the given decimal point, without printf's cost per value. Values a
// fast path cannot settle with certainty (NaN, infinities, huge values, near-ties) go
// through snprintf itself, with its point replaced by the given one.
#pragma once

#include <cstddef>

// Room a caller must leave for one number written by the functions below, except that
// appendFixed of a huge value may need up to kFixedRoomHuge.
constexpr size_t kNumberRoom = 48;
constexpr size_t kFixedRoomHuge = 330;

// The decimal point the functions below write: "." until set. Set once, before the first
// number, from the process locale (localeconv()->decimal_point); at most kLongestPoint bytes
// of it are kept.
constexpr size_t kLongestPoint = 8;
void setDecimalPoint(const char* point);

// "%f": writes at out, returns the end.
char* appendFixed(char* out, double v);
// "%.3e" (digits = 3) or "%.2e" (digits = 2); digits from 1 to 15.
char* appendScientific(char* out, double v, int digits);
// "%i".
char* appendInt(char* out, int v);
