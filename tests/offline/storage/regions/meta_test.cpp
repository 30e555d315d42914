/*
 * Checks CompressMetaInfo, the reader of a region metadata section, against bytes built by hand
 * for format versions 0, 1 and 2 and against the testsupport writer. HandMeta lays out an optional
 * tag and version, a fixed body of bounds, margin and bit widths, auxiliary values, repeated named
 * values, flags and a country-code text, with string lengths stored as one byte from version 2 and
 * as a uint32_t before it. Further tests cover the mapped form, truncated or inconsistent
 * sections, and the helpers that split country codes.
 */
#include "lumora/offline/storage/meta/compress_meta_info.hpp"

#include <gtest/gtest.h>

#include "tests/offline/storage/hand_bytes.hpp"
#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/region_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using testsupport::Bytes;
using testsupport::ContainerWriter;
using testsupport::TempFile;
using vobr::util::CompressMetaInfo;

using Hand = golden::HandBytes;

// Four doubles of bounds, the margin and the two bit widths; this body is the same in every
// version.
Hand& Body(Hand& h) {
  return h.put(50.5).put(30.25).put(51.5).put(31.25).put(0.125).put(uint32_t{24}).put(uint32_t{23});
}

Bytes HandMeta(uint32_t version) {
  Hand h;
  // Version 0 has no tag or version number, and the reader reports it as version 0.
  if (version != 0) h.text("LRA").put(version);
  Body(h);
  // Version 0 carries a zero uint32_t and a zero uint64_t after the body instead.
  if (version == 0) h.put(uint32_t{0}).put(uint64_t{0});
  h.put(uint32_t{7}).put(uint32_t{8}).put(uint32_t{2});
  // named values "a" = 1, "a" = 3 (the later one wins)
  for (uint32_t value : {1u, 3u}) {
    if (version >= 2) {
      h.raw({1}).text("a");
    } else {
      h.put(uint32_t{1}).text("a");
    }
    h.put(value);
  }
  h.put(uint8_t{4}).put(uint8_t{5});
  // Version 0 ends with a zero 16-bit value, and its country codes read back as the set {""}.
  if (version == 0) return h.put(uint16_t{0}).b;
  if (version >= 2) return h.raw({8}).text("DE-AT-CH").b;
  return h.put(uint32_t{8}).text("DE-AT-CH").b;
}

CompressMetaInfo Load(const Bytes& section) {
  TempFile f(ContainerWriter().Add(".c_meta", section).Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  return CompressMetaInfo(c);
}

TEST(CompressMetaInfo, ReadsEveryVersionFromHandWrittenBytes) {
  for (uint32_t version : {0u, 1u, 2u}) {
    const CompressMetaInfo meta = Load(HandMeta(version));
    EXPECT_EQ(meta.formatVersion, version);
    EXPECT_EQ(meta.minLat, 50.5);
    EXPECT_EQ(meta.minLon, 30.25);
    EXPECT_EQ(meta.maxLat, 51.5);
    EXPECT_EQ(meta.maxLon, 31.25);
    EXPECT_EQ(meta.margin, 0.125);
    EXPECT_EQ(meta.xBits, 24u);
    EXPECT_EQ(meta.yBits, 23u);
    EXPECT_EQ(meta.auxValues, (std::array<uint32_t, 2>{7, 8}));
    EXPECT_EQ(meta.namedValues, (std::map<std::string, uint32_t>{{"a", 3}}));
    EXPECT_EQ(meta.auxFlags, (std::array<uint8_t, 2>{4, 5}));
    if (version == 0) {
      EXPECT_EQ(meta.countryCodes, std::set<std::string>{""});
    } else {
      EXPECT_EQ(meta.countryCodes, (std::set<std::string>{"AT", "CH", "DE"}));
    }
  }
}

TEST(CompressMetaInfo, WriterAgreesWithHandWrittenBytes) {
  const testsupport::MetaSpec spec{
      50.5, 30.25, 51.5, 31.25, 0.125, 24, 23, {{"a", 1}, {"a", 3}}, "DE-AT-CH"};
  // Version 0 is read but not compared with the writer's bytes.
  for (uint32_t version : {1u, 2u}) {
    EXPECT_EQ(testsupport::MetaBytes(spec, version), HandMeta(version)) << version;
  }
}

TEST(CompressMetaInfo, MappedFormReadsTheFixedFields) {
  for (uint32_t version : {0u, 2u}) {
    TempFile f(ContainerWriter().Add(".c_meta", HandMeta(version)).Build());
    kvist::io::FilesContainerR c(f.Fd(), "n");
    // For both inputs the mapped form fills the fixed fields but reports formatVersion 0 and
    // leaves the country-code text empty.
    const CompressMetaInfo meta(c.GetMemReader(".c_meta"), true);
    EXPECT_EQ(meta.formatVersion, 0u);
    EXPECT_EQ(meta.minLon, 30.25);
    EXPECT_EQ(meta.maxLat, 51.5);
    EXPECT_EQ(meta.yBits, 23u);
    EXPECT_TRUE(meta.countryCodesText.empty());
  }
}

TEST(CompressMetaInfo, ShortOrLyingSectionsFail) {
  const Bytes good = HandMeta(2);
  // Cuts give an empty section, one inside the 7-byte header, one inside the body, and one a
  // single byte short of the end.
  for (size_t cut : {0ul, 6ul, 40ul, good.size() - 1}) {
    EXPECT_THROW(Load(Bytes(good.begin(), good.begin() + static_cast<long>(cut))),
                 kvist::IOException);
  }
  Bytes lying = good;
  // Offset 63 skips the 7-byte header, the 48-byte body and the two 4-byte auxiliary values,
  // landing on the first byte of the named-value count of 2.
  lying[7 + 48 + 8] = 0xFF;  // named value count far beyond the section
  EXPECT_THROW(Load(lying), kvist::IOException);
  TempFile f(ContainerWriter().Add(".c_meta", Bytes(good.begin(), good.begin() + 40)).Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  // The memory form built with false must also refuse the 40-byte cut.
  EXPECT_THROW(CompressMetaInfo(c.GetMemReader(".c_meta"), false), kvist::IOException);
  TempFile none(ContainerWriter().Build());
  kvist::io::FilesContainerR empty(none.Fd(), "n");
  EXPECT_THROW(CompressMetaInfo{empty}, kvist::io::FilesContainerR::TagNotFoundException);
}

TEST(CompressMetaInfo, CountryCodeTexts) {
  // Splitting on '-' keeps the empty piece between the two dashes.
  EXPECT_EQ(CompressMetaInfo::UnpackCountryCodesFromString("A--B"),
            (std::set<std::string>{"", "A", "B"}));
  // The code is the file name up to its first dot; a name with no slash or dot is kept whole, and
  // a trailing slash leaves nothing.
  const std::pair<std::string, std::string> names[] = {
      {"/data/tiles/DE.idx", "DE"}, {"5-17-10", "5-17-10"}, {"a/b.c.d", "b"}, {"x/", ""}};
  for (const auto& [name, code] : names)
    EXPECT_EQ(CompressMetaInfo::ExtractCountryCode(name), code);
}

}  // namespace
