// Hand-written bytes, so that the writer and the readers cannot share a misreading.
#include <gtest/gtest.h>

#include "lumora/offline/storage/succinct/compressed_list.hpp"
#include "lumora/offline/storage/succinct/elias_fano.hpp"
#include "lumora/offline/storage/succinct/rs_bit_vector.hpp"
#include "tests/offline/storage/hand_bytes.hpp"
#include "tests/offline/storage/succinct/map_structure.hpp"

namespace {

using succinct::mapper::MemoryBytes;
using testsupport::MapStructure;
using Bytes = std::vector<uint8_t>;

using Hand = golden::HandBytes;

// 2, 3, 5, 9, 12: universe 13, low width 1, high parts 1 1 2 4 6 at bits 1 2 4 7 10.
Bytes FiveValueEliasFano() {
  Hand h;
  h.u64(13);
  // Each value's high part is value >> 1 and goes at bit high + i: 1+0, 1+1, 2+2, 4+3 and 6+4 give
  // bits 1, 2, 4, 7 and 10. With 5 ones and 7 zeros the high bits take 12 bits.
  h.u64(12).u64(1).u64(0x496);                              // high bits
  // Five ones in one block, the first at bit 1.
  h.u64(5).u64(1).u64(1).u64(1).u16(0).raw({0, 0}).u64(0);  // ones darray
  // Seven zeros in one block, the first at bit 0, since bit 0 of 0x496 is clear.
  h.u64(7).u64(1).u64(0).u64(1).u16(0).raw({0, 0}).u64(0);  // zeros darray
  // The low bits are value & 1 for 2, 3, 5, 9 and 12, which is 0 1 1 1 0, so bits 1 to 3 are set
  // and the word is 0x0E.
  h.u64(5).u64(1).u64(0x0E);                                // low bits 0 1 1 1 0
  h.raw({1, 0, 0, 0});                                      // low width, padded to 4
  return h.b;
}

TEST(SuccinctGolden, EliasFanoOfFiveValues) {
  const Bytes bytes = FiveValueEliasFano();
  uint64_t end = 0;
  auto ef = MapStructure<succinct::elias_fano_t<MemoryBytes>>(bytes, &end);
  // An end equal to the size means every hand-written byte, padding included, was consumed.
  EXPECT_EQ(end, bytes.size());
  ASSERT_EQ(ef.size(), 5u);
  const uint64_t want[] = {2, 3, 5, 9, 12};
  for (uint64_t i = 0; i < 5; ++i)
    EXPECT_EQ(ef.select(i), want[i]) << i;
  for (uint64_t i = 0; i + 1 < 5; ++i) {
    // select_range(i) pairs value i with value i + 1, so i stops one short of the last value.
    EXPECT_EQ(ef.select_range(i), std::make_pair(want[i], want[i + 1])) << i;
  }
}

// Bits 1, 4, 5, 7, 8 and 11 of 12: one block, sub-block fields all 6.
TEST(SuccinctGolden, TwelveBitRankSelect) {
  uint64_t subs = 0;
  for (int j = 1; j <= 7; ++j)
    subs |= uint64_t{6} << ((7 - j) * 9);
  Hand h;
  h.u64(12).u64(1).u64(0x9B2);
  h.u64(4).u64(0).u64(subs).u64(6).u64(0);
  h.u64(1).u64(0);
  h.u64(1).u64(0);
  auto rs = MapStructure<succinct::rs_bit_vector_t<MemoryBytes>>(h.b);
  // rank(i) counts the ones below bit i: rank(2) = 1 from bit 1, and rank(12) = 6 counts them all.
  const uint64_t ranks[] = {0, 0, 1, 1, 1, 2, 3, 3, 4, 5, 5, 5, 6};
  for (uint64_t i = 0; i <= 12; ++i)
    EXPECT_EQ(rs.rank(i), ranks[i]) << i;
  const uint64_t ones[] = {1, 4, 5, 7, 8, 11};
  for (uint64_t n = 0; n < 6; ++n)
    EXPECT_EQ(rs.select(n), ones[n]) << n;
  // The fifth and sixth ones are at bits 8 and 11.
  EXPECT_EQ(rs.select_range(4), std::make_pair(uint64_t{8}, uint64_t{11}));
  // There are only six ones (indexes 0 to 5), so select(6) is past the end.
  EXPECT_THROW(rs.select(6), kvist::IOException);
  // rank(12) is allowed, but 13 is past the 12 bits.
  EXPECT_THROW(rs.rank(13), kvist::IOException);
}

TEST(SuccinctGolden, FieldsAfterSmallFieldsStartOnMultiplesOfFour) {
  // A u16 vector of 3 elements takes 8 + 6 bytes; the next field starts 2 bytes later.
  Hand h;
  // The padding bytes are non-zero, which shows the reader skips them without checking them.
  h.u64(3).u16(1).u16(2).u16(3).raw({0xAA, 0xAA}).u64(77);
  succinct::mapper::map_visitor<MemoryBytes> v(MemoryBytes(h.b.data(), h.b.size(), "hand"));
  auto vec = v.vector<uint16_t>();
  EXPECT_EQ(vec[2], 3);
  // After the vector the position is 16, not 14, because the two padding bytes were skipped.
  EXPECT_EQ(v.position(), 16u);
  EXPECT_EQ(v.scalar<uint64_t>(), 77u);
}

TEST(SuccinctGolden, DarrayOverflowBlockAndSubblockStarts) {
  // 40 ones at 3 * k: block in the overflow list; then the same block inline.
  std::vector<uint64_t> words(2);
  // 3k reaches bit 117 at k = 39, and the ones from k = 22 (bit 66) on land in word 1.
  for (int k = 0; k < 40; ++k)
    words[(3 * k) / 64] |= uint64_t{1} << ((3 * k) % 64);
  auto darrayBytes = [&](bool overflow) {
    Hand h;
    h.u64(120).u64(2).u64(words[0]).u64(words[1]);
    // In the overflow case the block entry is all ones, and the 40 positions 0, 3, ..., 117 follow
    // in the overflow list.
    h.u64(40).u64(1).u64(overflow ? ~uint64_t{0} : 0);
    // 96 is the bit of one number 32, since 3 * 32 = 96.
    h.u64(2).u16(0).u16(96);
    h.u64(overflow ? 40 : 0);
    for (int k = 0; overflow && k < 40; ++k)
      h.u64(3 * k);
    return h.b;
  };
  for (bool overflow : {false, true}) {
    const Bytes bytes = darrayBytes(overflow);
    succinct::mapper::map_visitor<MemoryBytes> v(MemoryBytes(bytes.data(), bytes.size(), "h"));
    succinct::bit_vector<MemoryBytes> bits;
    bits.map(v);
    succinct::detail::darray<MemoryBytes, false> d;
    d.map(v);
    // Both layouts must select the same bits, 3 * i.
    for (uint64_t i = 0; i < 40; ++i)
      EXPECT_EQ(d.select(bits, i), 3 * i) << overflow << i;
  }
}

}  // namespace
