/*
 * Tests kvist::util::buffer_vector, which holds elements inline up to its capacity and moves them
 * to the heap once a resize or push_back passes it. Values keep their order across the move, and
 * the vector stays on the heap after shrinking or clearing.
 */
#include "lumora/offline/storage/util/buffer_vector.hpp"

#include <gtest/gtest.h>

namespace {

TEST(BufferVector, MovesToTheHeapPastItsCapacityAndStays) {
  kvist::util::buffer_vector<uint8_t, 32> v;
  v.resize(5, 7);
  EXPECT_FALSE(v.OnHeap());
  v.resize(40, 9);
  EXPECT_TRUE(v.OnHeap());
  EXPECT_EQ(v[4], 7);
  EXPECT_EQ(v[39], 9);
  v.resize(10);
  EXPECT_TRUE(v.OnHeap());
  EXPECT_EQ(v.size(), 10u);
  EXPECT_EQ(v[4], 7);
}

TEST(BufferVector, PushBackKeepsOrderAcrossTheMove) {
  kvist::util::buffer_vector<uint32_t, 8> v;
  for (uint32_t i = 0; i < 20; ++i)
    v.push_back(i);
  ASSERT_EQ(v.size(), 20u);
  for (uint32_t i = 0; i < 20; ++i)
    EXPECT_EQ(v[i], i);
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_TRUE(v.OnHeap());
}

}  // namespace
