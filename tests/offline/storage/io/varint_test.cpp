/*
 * Tests the varint readers in kvist::vint, which take seven bits per byte, lowest group first,
 * from a BufferSource over a byte vector. The tests cover 32-bit and 64-bit reads, the impl form
 * whose pointer type picks the width, and failures on truncated or overlong input. They also check
 * a string whose length prefix runs past the buffer.
 */
#include "lumora/offline/storage/io/varint.hpp"

#include <gtest/gtest.h>

#include "lumora/offline/storage/io/reader_source.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// The helper wraps the bytes in a BufferSource and returns whatever read takes from it.
template <class F>
auto FromBytes(const Bytes& b, F read) {
  const uint8_t* cur = b.data();
  kvist::io::BufferSource src(cur, b.data() + b.size());
  return read(src);
}

uint32_t Var32(const Bytes& b) {
  return FromBytes(b, [](auto& s) { return kvist::vint::ReadVarUint32(s); });
}
uint64_t Var64(const Bytes& b) {
  return FromBytes(b, [](auto& s) { return kvist::vint::ReadVarUint64(s); });
}

TEST(VarUint, ThirtyTwoBitCoding) {
  EXPECT_EQ(Var32({0x00}), 0u);
  // 0xE5 gives 101 and continues, 0x8E gives 14 times 128, and 0x26, with its top bit clear, ends
  // the value at 38 times 16384.
  EXPECT_EQ(Var32({0xE5, 0x8E, 0x26}), 101u + 14u * 128u + 38u * 16384u);
  // The fifth byte is taken whole: bits above 31 fall away.
  EXPECT_EQ(Var32({0x80, 0x80, 0x80, 0x80, 0x1F}), 0xF0000000u);
  EXPECT_EQ(Var32({0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0xFFFFFFFFu);
}

TEST(VarUint, SixtyFourBitCoding) {
  // In the tenth byte, 0x01 supplies bit 63.
  EXPECT_EQ(Var64({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}), ~uint64_t{0});
  // Eleven bytes that each continue are more than any 64-bit value needs.
  EXPECT_THROW(Var64(Bytes(11, 0x80)), kvist::IOException);
}

// The null pointer is never read; only its type picks the width. The 32-bit form drops the fifth
// byte's bits past 31, while the 64-bit form keeps all of 0x1F << 28.
TEST(VarUint, TypeSelectingForm) {
  EXPECT_EQ(
      FromBytes({0x80, 0x80, 0x80, 0x80, 0x1F},
                [](auto& s) { return kvist::vint::impl::ReadVarUint(s, (uint32_t*)nullptr); }),
      0xF0000000u);
  EXPECT_EQ(
      FromBytes({0x80, 0x80, 0x80, 0x80, 0x1F},
                [](auto& s) { return kvist::vint::impl::ReadVarUint(s, (uint64_t*)nullptr); }),
      uint64_t{0x1F} << 28);
}

TEST(VarUint, TruncatedInputFails) {
  // 0x80 promises a further byte that is not there.
  EXPECT_THROW(Var32({0x80}), kvist::IOException);
  EXPECT_THROW(Var64({}), kvist::IOException);
}

TEST(VarUint, StringLengthBeyondTheBufferFails) {
  std::string out;
  // The length prefix asks for 3 bytes, but only one follows.
  EXPECT_THROW(FromBytes({3, 'a'},
                         [&](auto& s) {
                           kvist::io::util::Read(s, out);
                           return 0;
                         }),
               kvist::IOException);
}

}  // namespace
