// Writer-made structures against brute force over random contents.
#include <gtest/gtest.h>

#include <random>

#include "lumora/offline/storage/io/cached_file_reader.hpp"
#include "lumora/offline/storage/io/files_container.hpp"
#include "lumora/offline/storage/succinct/compressed_list.hpp"
#include "lumora/offline/storage/succinct/ef_increasing_vector.hpp"
#include "lumora/offline/storage/succinct/elias_fano.hpp"
#include "lumora/offline/storage/succinct/rs_bit_vector.hpp"
#include "tests/offline/storage/succinct/map_structure.hpp"
#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/succinct_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using succinct::mapper::MemoryBytes;
using testsupport::Bits;
using testsupport::Bytes;
using testsupport::ByteWriter;
using testsupport::MapStructure;

// A fixed seed makes each run produce the same bits, so failures repeat.
Bits RandomBits(size_t n, double density, uint32_t seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution one(density);
  Bits bits(n);
  for (size_t i = 0; i < n; ++i)
    bits[i] = one(rng);
  return bits;
}

class RankSelect : public testing::TestWithParam<double> {};

TEST_P(RankSelect, MatchesBruteForce) {
  // 200077 bits is 3126 full 64-bit words plus 13 bits, so the last word is only partly used.
  const Bits bits = RandomBits(200000 + 77, GetParam(), 11);
  const Bytes bytes = testsupport::RsBitVectorBytes(bits);
  auto rs = MapStructure<succinct::rs_bit_vector_t<MemoryBytes>>(bytes);
  std::vector<uint64_t> ones;
  uint64_t rank = 0;
  for (size_t i = 0; i < bits.size(); ++i) {
    // rank(i) counts the ones before position i, so it is checked before bit i is added.
    ASSERT_EQ(rs.rank(i), rank) << i;
    if (bits[i]) {
      ones.push_back(i);
      ++rank;
    }
  }
  // rank at the end counts every one.
  EXPECT_EQ(rs.rank(bits.size()), ones.size());
  // select(n) gives the position of the one with zero-based index n.
  for (size_t n = 0; n < ones.size(); ++n)
    ASSERT_EQ(rs.select(n), ones[n]) << n;
  for (size_t n = 0; n + 1 < ones.size(); ++n) {
    // select_range(n) pairs the positions of ones n and n + 1.
    ASSERT_EQ(rs.select_range(n), std::make_pair(ones[n], ones[n + 1])) << n;
  }
}

// Densities run from very sparse to all ones.
INSTANTIATE_TEST_SUITE_P(Densities, RankSelect, testing::Values(0.001, 0.02, 0.1, 0.5, 0.9, 1.0));

struct EfCase {
  uint64_t count;
  // Gaps are drawn from 0 to maxGap - 1.
  uint64_t maxGap;
  uint64_t overflowSpan;
};

class EliasFano : public testing::TestWithParam<EfCase> {};

TEST_P(EliasFano, SelectAndRangesMatchTheValues) {
  std::mt19937_64 rng(5);
  std::vector<uint64_t> values;
  uint64_t v = 0;
  // Values never decrease; with maxGap 1 every gap is 0, so all 5000 values are 0.
  for (uint64_t i = 0; i < GetParam().count; ++i)
    values.push_back(v += rng() % GetParam().maxGap);
  ByteWriter w;
  // {} passes no explicit low width, unlike the uint8_t 0 in the next test.
  testsupport::WriteEliasFano(w, values, {}, GetParam().overflowSpan);
  auto ef = MapStructure<succinct::elias_fano_t<MemoryBytes>>(w.Data());
  ASSERT_EQ(ef.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(ef.select(i), values[i]) << i;
  for (size_t i = 0; i + 1 < values.size(); ++i) {
    ASSERT_EQ(ef.select_range(i), std::make_pair(values[i], values[i + 1])) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EliasFano,
                         testing::Values(EfCase{5000, 1, 1 << 16},        // l = 0, repeats
                                         EfCase{5000, 3, 1 << 16},        // small low part
                                         EfCase{5000, 1 << 30, 1 << 16},  // large low part
                                         EfCase{5000, 40, 64}));          // overflow blocks

TEST(EliasFano, ZeroLowWidthLastRange) {
  ByteWriter w;
  testsupport::WriteEliasFano(w, {0, 0, 1, 4}, uint8_t{0});
  auto ef = MapStructure<succinct::elias_fano_t<MemoryBytes>>(w.Data());
  // Range 2 pairs the third value, 1, with the fourth, 4; range 3 has no following value and
  // throws.
  EXPECT_EQ(ef.select_range(2), std::make_pair(uint64_t{1}, uint64_t{4}));
  EXPECT_THROW(ef.select_range(3), kvist::IOException);
}

TEST(CompressedList, StoresValuePlusOneWithoutItsTopBit) {
  const std::vector<uint64_t> values = {0, 1, 2, 3, 6, 7, 123456789, 0};
  ByteWriter w;
  // Zero appears at both ends, and 123456789 needs many more bits than its neighbours.
  testsupport::WriteCompressedList(w, values);
  auto list = MapStructure<succinct::elias_fano_compressed_list_t<MemoryBytes>>(w.Data());
  ASSERT_EQ(list.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(list[i], values[i]) << i;
}

TEST(CompressedList, RandomValuesThroughThePageCache) {
  std::mt19937_64 rng(3);
  // Shifting by 0 to 63 bits spreads magnitudes from full 64-bit values down to 0 and 1.
  std::vector<uint64_t> values(20000);
  for (auto& v : values)
    v = rng() >> (rng() % 64);
  ByteWriter w;
  testsupport::WriteCompressedList(w, values);
  testsupport::ContainerWriter c;
  c.Add("list", w.Take());
  testsupport::TempFile f(c.Build());
  kvist::io::FilesContainerR container(f.Fd(), "n");
  // The same list is read through the cached file reader instead of from memory bytes.
  kvist::io::CachedFileReader reader(container.GetFileReader("list"));
  using Bytes = succinct::mapper::ReaderBytes<kvist::io::CachedFileReader>;
  succinct::mapper::map_visitor<Bytes> v{Bytes(reader)};
  succinct::elias_fano_compressed_list_t<Bytes> list;
  list.map(v);
  for (size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(list[i], values[i]) << i;
}

TEST(EfIncreasingVector, ReadsASequenceInsideAWindow) {
  const std::vector<uint64_t> values = {4, 4, 9, 100, 101};
  ByteWriter w;
  // Three bytes of padding put the sequence at offset 3, where the window below starts.
  w.Raw("pad");
  w.Append(testsupport::EliasFanoBytes(values));
  testsupport::ContainerWriter c;
  c.Add("s", w.Take());
  testsupport::TempFile f(c.Build());
  kvist::io::FilesContainerR container(f.Fd(), "n");
  kvist::io::CachedFileReader reader(container.GetFileReader("s"));
  // The window covers offset 3 and the remaining Size() - 3 bytes, so the padding is never read as
  // part of the sequence.
  kvist::cont::succinct::EfIncreasingVector<kvist::io::CachedFileReader> ef(reader, 3,
                                                                            reader.Size() - 3);
  ASSERT_EQ(ef.size(), values.size());
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(ef[i], values[i]);
}

// Damaged structures are refused with the file layer's exception.
TEST(SuccinctDamage, TruncatedAndInconsistentLayoutsAreRefused) {
  const Bytes good = testsupport::RsBitVectorBytes(RandomBits(5000, 0.3, 1));
  // Cuts give an empty input, a few header bytes, half the data, and all but the last 9 bytes.
  for (size_t cut : {0ul, 7ul, 20ul, good.size() / 2, good.size() - 9}) {
    const Bytes bytes(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_THROW(MapStructure<succinct::rs_bit_vector_t<MemoryBytes>>(bytes), kvist::IOException)
        << cut;
  }
  Bytes lying = good;
  lying[0] = 0xFF;  // more bits than words
  EXPECT_THROW(MapStructure<succinct::rs_bit_vector_t<MemoryBytes>>(lying), kvist::IOException);
}

}  // namespace
