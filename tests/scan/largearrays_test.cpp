// The scan's megabyte arrays: room of the size asked for, small and large, usable at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "scan/largearrays.h"

namespace {

TEST(LargeArrays, GiveRoomOfTheSizeAskedFor) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{1000}, (size_t{2} << 20) / sizeof(double) + 3, size_t{3} << 20}) {
    SCOPED_TRACE(n);
    LargeArray<double> a = allocateLarge<double>(n);
    ASSERT_NE(a.get(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.get()) % alignof(double), 0u);
    for (size_t i = 0; i < n; ++i) a[i] = static_cast<double>(i);
    for (size_t i = 0; i < n; i += 4093) EXPECT_EQ(a[i], static_cast<double>(i));
  }
}

// Appends across the growth from small to huge pages keep every byte in order; clear keeps
// the room, so a refill reads back only what was appended since.
TEST(LargeBytes, AppendsGrowAndClearKeepsNothingButRoom) {
  LargeBytes b;
  EXPECT_TRUE(b.empty());
  b.append("", 0);
  EXPECT_EQ(b.size(), 0u);
  std::string want;
  for (size_t piece : {size_t{1}, size_t{4095}, size_t{1} << 20, (size_t{3} << 20) + 7, size_t{17}}) {
    const std::string part(piece, static_cast<char>('a' + want.size() % 26));
    b.append(part.data(), part.size());
    want += part;
  }
  ASSERT_EQ(b.size(), want.size());
  EXPECT_EQ(std::memcmp(b.data(), want.data(), want.size()), 0);
  const char* room = b.data();
  b.clear();
  EXPECT_TRUE(b.empty());
  b.append("xyz", 3);
  EXPECT_EQ(b.data(), room);
  EXPECT_EQ(std::string(b.data(), b.size()), "xyz");
}

}  // namespace
