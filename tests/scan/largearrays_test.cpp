// The scan's megabyte arrays: room of the size asked for, small and large, usable at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
