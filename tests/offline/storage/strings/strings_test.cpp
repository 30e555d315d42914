/*
 * Checks the text containers: plain strings indexed by object, strings filed by grid bucket, house
 * numbers stored either as packed numbers or as texts, and a small key-value vector. Each test
 * writes sections with the testsupport writers, opens them through Opened, and compares every read
 * with the values written, absent and empty texts included. The house-number tests run over
 * several bit widths and over damaged flag data.
 */
#include <gtest/gtest.h>

#include <random>

#include "lumora/offline/storage/strings/dd_key_value_vector.hpp"
#include "lumora/offline/storage/strings/hnumbers_container.hpp"
#include "lumora/offline/storage/strings/strings_container_bucket.hpp"
#include "tools/index_writer/point_writer.hpp"
#include "tools/index_writer/strings_writer.hpp"
#include "tools/index_writer/succinct_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using testsupport::ContainerWriter;
using testsupport::TempFile;
using Texts = std::vector<std::optional<std::string>>;

struct Opened {
  // file is declared before container, so it is built first and its descriptor is valid when the
  // container opens; swapping the members would break that.
  explicit Opened(const ContainerWriter& w) : file(w.Build()), container(file.Fd(), "n") {}
  TempFile file;
  kvist::io::FilesContainerR container;
};

std::string RandomText(std::mt19937& rng) {
  std::string s;
  // Lengths run from 0 to 39, so empty texts occur too.
  for (size_t n = rng() % 40; n > 0; --n)
    s += static_cast<char>('a' + rng() % 26);
  return s;
}

TEST(StringsContainer, TextsByObjectWithZeroForNone) {
  std::mt19937 rng(1);
  Texts texts;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh object, starting with object 0, has no text.
    texts.push_back(i % 7 == 0 ? std::nullopt : std::optional<std::string>(RandomText(rng)));
  }
  ContainerWriter w;
  testsupport::AddStrings(w, ".c_names", texts);
  Opened o(w);
  kvist::cont::StringsContainer strings(o.container, ".c_names");
  ASSERT_EQ(strings.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    // An offset of 0 marks exactly the objects without a text, and those read back as "".
    EXPECT_EQ(strings.GetOffset(i) == 0, !texts[i].has_value());
    EXPECT_EQ(strings.GetText(i), texts[i].value_or("")) << i;
  }
  EXPECT_EQ(strings.Get(0), "");  // a stored empty text
}

TEST(StringsContainerBucket, TextsThroughGridBuckets) {
  // Buckets of 0, 3, 0 and 4 objects; texts shared inside and across buckets.
  const std::vector<uint32_t> firstIds = {0, 0, 3, 3, 7};
  const std::vector<std::string> texts = {"Main St", "Main St", "Oak Rd", "Main St",
                                          "Oak Rd",  "Pine",    "Pine"};
  ContainerWriter w;
  testsupport::AddBucketStrings(w, ".c_str", firstIds, texts);
  w.Add("grid", testsupport::GridBytes({2, 2, 0, 0, 1, 1}, firstIds));
  Opened o(w);
  kvist::geom::PredictionIndex grid;
  grid.Load(o.container.GetFileReader("grid"));
  kvist::cont::StringsContainerBucket strings(o.container, ".c_str", grid);
  for (uint32_t i = 0; i < texts.size(); ++i)
    EXPECT_EQ(strings.Get(i), texts[i]) << i;
}

TEST(StringsContainerBucket, EmptyBucketGivesEmptyTexts) {
  // The grid has two cells of two ids each, but the strings' second bucket, from 2 to 2, holds no
  // texts, so ids 2 and 3 read as empty.
  const std::vector<uint32_t> firstIds = {0, 2, 4};
  ContainerWriter w;
  testsupport::AddBucketStrings(w, "s", {0, 2, 2}, {"a", "b"});
  w.Add("grid", testsupport::GridBytes({1, 2, 0, 0, 1, 1}, firstIds));
  Opened o(w);
  kvist::geom::PredictionIndex grid;
  grid.Load(o.container.GetFileReader("grid"));
  kvist::cont::StringsContainerBucket strings(o.container, "s", grid);
  EXPECT_EQ(strings.Get(1), "b");
  EXPECT_EQ(strings.Get(2), "");
  EXPECT_EQ(strings.Get(3), "");
}

class HNumbersWidth : public testing::TestWithParam<uint8_t> {};

// Widths up to 31 bits must read whole at every bit offset of their first byte.
TEST_P(HNumbersWidth, NumbersAndTextsByFlag) {
  const uint8_t width = GetParam();
  std::mt19937 rng(width);
  std::vector<testsupport::HouseNumber> numbers;
  for (int i = 0; i < 5000; ++i) {
    // Every fifth entry is a text, absent when i is also a multiple of 3; all other entries are
    // numbers.
    if (i % 5 == 0) {
      numbers.emplace_back(i % 3 == 0 ? std::optional<std::string>()
                                      : std::optional(RandomText(rng)));
    } else {
      // mt19937 yields 32-bit values, so shifting by 32 - width keeps the top width bits and the
      // number fits in width bits; for width 1 it is 0 or 1.
      numbers.emplace_back(static_cast<uint32_t>(rng() >> (32 - width)));
    }
  }
  ContainerWriter w;
  testsupport::AddHouseNumbers(w, ".c_hn", numbers, width);
  Opened o(w);
  kvist::cont::HNumbersContainer hn(o.container, ".c_hn");
  ASSERT_EQ(hn.size(), numbers.size());
  for (uint32_t i = 0; i < numbers.size(); ++i) {
    const auto& n = numbers[i];
    // A number reads back in decimal, and an absent text as "".
    const std::string want =
        n.index() == 0 ? std::to_string(std::get<0>(n)) : std::get<1>(n).value_or("");
    EXPECT_EQ(hn.Get(i), want) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, HNumbersWidth, testing::Values(1, 17, 25, 31));

TEST(HNumbersContainer, LastValuesReadFromTheAreaEnd) {
  // w = 10, 3 values in 4 bytes: value 2 at bit 20 is read from the u32 at byte 0.
  ContainerWriter w;
  // Three numbers of 10 bits take 30 bits; 1023 is the largest 10-bit value, so every bit of its
  // slot is set.
  testsupport::AddHouseNumbers(
      w, "h", {uint32_t{5}, std::optional<std::string>("12a"), uint32_t{1023}, uint32_t{7}}, 10);
  Opened o(w);
  kvist::cont::HNumbersContainer hn(o.container, "h");
  EXPECT_EQ(hn.Get(0), "5");
  EXPECT_EQ(hn.Get(1), "12a");
  EXPECT_EQ(hn.Get(2), "1023");
  EXPECT_EQ(hn.Get(3), "7");
}

// A rank above the position once made the bit offset wrap to a shift of -9.
TEST(HNumbersContainer, FlagsCountingMoreOnesThanPositionsAreRefused) {
  ContainerWriter w;
  testsupport::AddHouseNumbers(w, "h", {uint32_t{5}, std::optional<std::string>("12a")}, 9);
  testsupport::Bytes flags = testsupport::RsBitVectorBytes({false, true});
  // Position 0 is a number in the written flags, so any nonzero count of ones before it is
  // inconsistent and the read must throw.
  flags[32] = 1;  // ones before block 0: 1 instead of 0
  w.Add("h_idx", flags);
  Opened o(w);
  kvist::cont::HNumbersContainer hn(o.container, "h");
  EXPECT_THROW(hn.Get(0), kvist::IOException);
}

TEST(DDKeyValueVector, LowerBoundLookup) {
  ContainerWriter w;
  w.Add("kv", testsupport::KeyValueRecords({{2, 20}, {5, 50}, {9, 90}}));
  Opened o(w);
  kvist::io::CachedFileReader reader(o.container.GetFileReader("kv"));
  const kvist::io::SubReader<kvist::io::CachedFileReader> window(&reader, 0, reader.Size());
  // Three records with keys 2, 5 and 9; only an exact key gives its value, so 1, 6 and 10 come
  // back empty.
  kvist::cont::DDKeyValueVector kv(&window, 3);
  const std::pair<uint32_t, std::optional<uint32_t>> cases[] = {
      {1, std::nullopt}, {2, 20}, {5, 50}, {6, std::nullopt}, {9, 90}, {10, std::nullopt}};
  for (auto [key, value] : cases)
    EXPECT_EQ(kv.get(key), value) << key;
  // A count of zero finds nothing, and a count of four asks for more records than the window
  // holds, which throws.
  kvist::cont::DDKeyValueVector empty(&window, 0);
  EXPECT_EQ(empty.get(2), std::nullopt);
  EXPECT_THROW(kvist::cont::DDKeyValueVector(&window, 4), kvist::IOException);
}

}  // namespace
