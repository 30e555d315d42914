/*
 * Checks search::PackedArray against sections written by hand: a 32-bit entry count, a one-byte
 * bit width, then the entries packed low bit first. Each section is read back entry by entry and
 * also compared with the bytes of testsupport::PackedArrayBytes, so reader and writer must agree
 * on the layout to the byte. Sections whose header, width or count contradict their own bytes must
 * be refused with CorruptedDataException.
 */
#include "lumora/offline/engine/context/packed_array.hpp"

#include "lumora/offline/storage/io/files_container.hpp"

#include <gtest/gtest.h>

#include "tests/offline/storage/hand_bytes.hpp"
#include "tools/index_writer/boundary_tile_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using golden::HandBytes;
using testsupport::Bytes;
using testsupport::ContainerWriter;
using testsupport::TempFile;

// Puts the section under tag "a" in a one-section container, so it is read through the same mem
// reader a tile uses; any refusal surfaces as an exception out of this call.
std::vector<uint32_t> ReadAll(const Bytes& section) {
  TempFile f(ContainerWriter().Add("a", section).Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  const search::PackedArray array(c.GetMemReader("a"));
  std::vector<uint32_t> values;
  for (uint32_t i = 0; i < array.size(); ++i)
    values.push_back(array.Get(i));
  return values;
}

TEST(PackedArray, HandWrittenSections) {
  const struct {
    Bytes section;
    std::vector<uint32_t> values;
    uint8_t width;
  } cases[] = {
      // 3 entries of 3 bits: 5, 2, 7 -> bits 101 010 111 -> 0b11010101, 0b1
      {HandBytes().put<uint32_t>(3).raw({3, 0xD5, 0x01}).b, {5, 2, 7}, 3},
      // 2 entries of 32 bits, read from a packed part of 8 bytes.
      {HandBytes().put<uint32_t>(2).raw({32}).put<uint32_t>(0xDEADBEEF).put<uint32_t>(1).b,
       {0xDEADBEEF, 1},
       32},
      // 5 entries of 17 bits near the end of a short packed part.
      {HandBytes().put<uint32_t>(5).raw({17, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0xF0, 0xFF, 0x1F}).b,
       {0x1FFFF, 0, 0, 0, 0x1FFFF},
       17},
      {HandBytes().put<uint32_t>(0).raw({0}).b, {}, 0},
  };
  // Comparing the writer's bytes too pins the exact size: 5 entries of 17 bits are 85 bits, so 11
  // packed bytes, and the last entry starts at bit 68, the high nibble of the ninth byte.
  for (const auto& c : cases) {
    EXPECT_EQ(ReadAll(c.section), c.values);
    EXPECT_EQ(testsupport::PackedArrayBytes(c.values, c.width), c.section);
  }
}

TEST(PackedArray, RanksAreLittleEndianWords) {
  EXPECT_EQ(testsupport::U32ArrayBytes({1, 0x01020304}),
            HandBytes().put<uint32_t>(1).put<uint32_t>(0x01020304).b);
}

// In order: no bytes, a count with no width, width 33, 9 entries of 8 bits in 3 bytes, and a count
// whose bit total at width 32 does not fit in 32 bits.
TEST(PackedArray, SectionsThatContradictThemselvesAreRefused) {
  const Bytes cases[] = {
      {},
      {1, 0, 0, 0},  // header cut short
      HandBytes().put<uint32_t>(3).raw({33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).b,  // width
      HandBytes().put<uint32_t>(9).raw({8, 1, 2, 3}).b,  // count beyond the bytes
      HandBytes().put<uint32_t>(0xFFFFFFFF).raw({32, 0}).b,
  };
  for (const Bytes& section : cases) {
    EXPECT_THROW(ReadAll(section), kvist::CorruptedDataException) << section.size();
  }
}

}  // namespace
