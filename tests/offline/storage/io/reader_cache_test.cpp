/*
 * Tests the page cache behind CachedFileReader. CountingReader serves a section from memory and
 * records each load as a pair of position and length, so each test can check exactly which pages
 * the cache fetched. The tests cover how CacheLogSlots sizes the cache, how PageHash places pages
 * in slots, whole-page loads, large reads that skip the cache, eviction between pages sharing a
 * slot, retries after a failed load, and agreement with pread on a real container section.
 */
#include "lumora/offline/storage/io/reader_cache.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include "lumora/offline/storage/io/cached_file_reader.hpp"
#include "lumora/offline/storage/io/files_container.hpp"
#include "tools/index_writer/container_writer.hpp"
#include "tools/index_writer/temp_file.hpp"

namespace {

using testsupport::Bytes;

// Section bytes in memory that count the page loads made from them.
struct CountingReader {
  const Bytes* bytes;
  // The field is mutable because Read is const, like the readers the cache reads from.
  mutable std::vector<std::pair<uint64_t, uint64_t>> loads;
  uint64_t Size() const { return bytes->size(); }
  void Read(uint64_t pos, void* dst, uint64_t n) const {
    loads.emplace_back(pos, n);
    std::copy_n(bytes->data() + pos, n, static_cast<uint8_t*>(dst));
  }
};

// i * 31 repeats every 256 bytes, so adding i >> 8 shifts each 256-byte block and makes a copy
// from the wrong offset show up.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  return b;
}

// The results are 4 below 819200 (16 * 51200), 5 from there through 1048576 (1 << 20), and 6 at
// 1638400 (32 * 51200).
TEST(ReaderCache, SlotCountGrowsWithTheSection) {
  EXPECT_EQ(kvist::io::CacheLogSlots(0), 4);
  EXPECT_EQ(kvist::io::CacheLogSlots(16 * 51200 - 1), 4);
  EXPECT_EQ(kvist::io::CacheLogSlots(16 * 51200), 5);
  EXPECT_EQ(kvist::io::CacheLogSlots(1 << 20), 5);
  EXPECT_EQ(kvist::io::CacheLogSlots(32 * 51200), 6);
}

// Init(4) gives 16 slots. Page 0 hashes to slot 10, so that slot starts as page 1 and every other
// slot as page 0; no fresh slot claims the page that hashes to it. A read of page 0 must therefore
// still load once.
TEST(ReaderCache, FreshSlotsNeverAnswerForTheirSeed) {
  EXPECT_EQ(kvist::io::PageHash(0) & 15, 10u);
  EXPECT_EQ(kvist::io::PageHash(1) & 15, 13u);
  kvist::io::Cache cache;
  cache.Init(4);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(cache.Slots()[i].page, i == 10 ? 1u : 0u);
  const Bytes data = Pattern(100);
  CountingReader reader{&data, {}};
  kvist::io::ReaderCache rc(4, 10);
  uint8_t b = 0;
  rc.Read(reader, 5, &b, 1);
  EXPECT_EQ(b, data[5]);
  EXPECT_EQ(reader.loads.size(), 1u);
}

// Pages load whole, the last one up to the section's end, and pieces are copied out.
TEST(ReaderCache, LoadsWholePagesAndCopiesPieces) {
  using Loads = std::vector<std::pair<uint64_t, uint64_t>>;
  struct Case {
    size_t section;
    uint64_t pos, n;
    Loads loads;
  };
  // With ReaderCache(4, 10) pages are 1024 bytes. Bytes 1000 to 3099 touch pages 0 to 3. In a
  // 2500-byte section, page 2 runs from 2048 to the end, 452 bytes. A read of zero bytes loads
  // nothing.
  const Case cases[] = {
      {5000, 1000, 2100, {{0, 1024}, {1024, 1024}, {2048, 1024}, {3072, 1024}}},
      {2500, 2048, 452, {{2048, 452}}},
      {2500, 0, 0, {}},
  };
  for (const Case& c : cases) {
    const Bytes data = Pattern(c.section);
    CountingReader reader{&data, {}};
    kvist::io::ReaderCache rc(4, 10);
    Bytes out(c.n);
    rc.Read(reader, c.pos, out.data(), c.n);
    EXPECT_EQ(out, Bytes(data.begin() + c.pos, data.begin() + c.pos + c.n));
    EXPECT_EQ(reader.loads, c.loads);
    // A repeat of the same read must add no loads.
    rc.Read(reader, c.pos, out.data(), c.n);  // now served from the cache
    EXPECT_EQ(reader.loads, c.loads);
  }
}

// A read of several pages (a large leaf) goes to the section once, whole,
// and leaves the cache as it was.
TEST(ReaderCache, LargeReadsBypassTheCache) {
  const Bytes data = Pattern(20000);
  CountingReader reader{&data, {}};
  kvist::io::ReaderCache rc(4, 10);
  // Each read spans several pages, and the last one ends exactly at the section's end of 20000.
  for (const auto& [pos, n] :
       {std::pair<uint64_t, uint64_t>{700, 5000}, {0, 4096}, {15000, 5000}}) {
    reader.loads.clear();
    Bytes out(n);
    rc.Read(reader, pos, out.data(), n);
    EXPECT_EQ(out, Bytes(data.begin() + pos, data.begin() + pos + n));
    EXPECT_EQ(reader.loads, (std::vector<std::pair<uint64_t, uint64_t>>{{pos, n}}));
  }
  // The one-byte read at 800 loads page 0 whole, which shows that the large reads left nothing
  // cached.
  reader.loads.clear();
  uint8_t b = 0;
  rc.Read(reader, 800, &b, 1);
  EXPECT_EQ(b, data[800]);
  EXPECT_EQ(reader.loads, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 1024}}));
}

TEST(ReaderCache, CollidingPagesEvictEachOther) {
  // The loop searches for a page that lands in page 0's slot among the 16.
  uint64_t other = 1;
  while ((kvist::io::PageHash(other) & 15) != (kvist::io::PageHash(0) & 15))
    ++other;
  const Bytes data = Pattern((other + 1) * 1024);
  CountingReader reader{&data, {}};
  kvist::io::ReaderCache rc(4, 10);
  for (int round = 0; round < 3; ++round) {
    for (uint64_t page : {uint64_t{0}, other}) {
      uint8_t b;
      rc.Read(reader, page * 1024 + 3, &b, 1);
      EXPECT_EQ(b, data[page * 1024 + 3]);
    }
  }
  // Each slot holds one page, so alternating between two colliding pages reloads both every time:
  // 3 rounds of 2 reads give 6 loads.
  EXPECT_EQ(reader.loads.size(), 6u);
}

// A failed load must not leave the slot claiming the page.
TEST(ReaderCache, FailedLoadLeavesNoStalePage) {
  struct FailingOnce : CountingReader {
    mutable bool fail = true;
    void Read(uint64_t pos, void* dst, uint64_t n) const {
      if (fail) {
        fail = false;
        throw std::runtime_error("load failed");
      }
      CountingReader::Read(pos, dst, n);
    }
  };
  const Bytes data = Pattern(3000);
  FailingOnce reader{{&data, {}}};
  kvist::io::ReaderCache rc(4, 10);
  uint8_t b = 0;
  EXPECT_THROW(rc.Read(reader, 2100, &b, 1), std::runtime_error);
  // The retry must load the page again and return the right byte rather than serve a slot from the
  // failed load.
  rc.Read(reader, 2100, &b, 1);
  EXPECT_EQ(b, data[2100]);
}

TEST(CachedFileReader, MatchesPreadAtRandomPositions) {
  const Bytes body = Pattern(300000);
  testsupport::ContainerWriter w;
  // The 17-byte section placed first means that positions in s differ from positions in the file,
  // so pread below adds start.
  w.Add("a", Bytes(17, 1)).Add("s", body);
  testsupport::TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  const uint64_t start = c.GetInfo("s")->m_offset;
  kvist::io::CachedFileReader reader(c.GetFileReader("s"));
  std::mt19937_64 rng(7);
  Bytes got, want;
  for (int i = 0; i < 2000; ++i) {
    const uint64_t pos = rng() % body.size();
    // n runs from 0 to at most the bytes left, so reads never pass the end and may be empty.
    const uint64_t n = rng() % std::min<uint64_t>(3000, body.size() - pos + 1);
    got.assign(n, 0);
    want.assign(n, 0);
    reader.Read(pos, got.data(), n);
    ASSERT_EQ(::pread(f.Fd(), want.data(), n, static_cast<off_t>(start + pos)),
              static_cast<ssize_t>(n));
    ASSERT_EQ(got, want) << pos << " " << n;
  }
  uint8_t b;
  // A read that begins at the section's size must fail.
  EXPECT_THROW(reader.Read(body.size(), &b, 1), kvist::IOException);
}

}  // namespace
