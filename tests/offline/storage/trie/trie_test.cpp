/*
 * Tests a read-only succinct trie and the names index built on it. The first case lays out every
 * section by hand, and the second checks that the test writer produces the same container bytes.
 * The random case compares PrefixSearch and leaf loading with a brute-force search over a sorted
 * key list. The last cases cover leaf links that form a cycle, missing or damaged sections, and
 * the error budget per token length. PrefixSearch results are compared through Range, which packs
 * a half-open key range into one 64-bit word.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "lumora/offline/storage/trie/names_search_index.hpp"
#include "lumora/offline/storage/trie/trie.hpp"
#include "tests/offline/storage/hand_bytes.hpp"
#include "tests/support/common_log_capture.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/temp_file.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace {

using testsupport::Bytes;
using testsupport::ContainerWriter;
using testsupport::TempFile;
using Reader = ds::trie::SuccinctTrieReader<>;
using TrieT = ds::trie::Trie<>;
using Ids = std::vector<uint32_t>;

using Hand = golden::HandBytes;

// A darray with one block starting at `first` and one sub-block.
Hand& Darray(Hand& h, uint64_t positions, uint64_t first) {
  // Lays out the position count, a one-entry block vector holding first, a one-entry sub-block
  // vector padded to four bytes, and an empty overflow list.
  return h.u64(positions).u64(1).u64(first).u64(1).raw({0, 0, 0, 0}).u64(0);
}

uint64_t Range(uint32_t first, uint32_t end) {
  // Range(0, 3) is 3 << 32 with 0 in the low half.
  return uint64_t{end} << 32 | first;
}

// Keys "a", "ab", "b" with leaves {5}, {7, 9} and a link to leaf 0, all by hand.
Bytes HandWrittenTrie() {
  uint64_t subs = 0;
  for (int j = 1; j <= 7; ++j)
    subs |= uint64_t{5} << ((7 - j) * 9);
  Hand topology;  // 0 1 0 0 1 0 1 1 1
  topology.u64(9).u64(1).u64(0x1D2).u64(4).u64(0).u64(subs).u64(5).u64(0).u64(1).u64(0).u64(1).u64(
      0);
  Hand ending;
  ending.u64(4).u64(1).u64(0xE);
  Hand sizes;  // 3 2 1 1: offsets 0 2 3 4 5, value bits 00 1 0 0
  // The ones sit at offset + i, so offsets 0 2 3 4 5 give bits 0, 3, 5, 7 and 9, which is 0x2A9.
  sizes.u64(6).u64(12).u64(1).u64(0x2A9);
  Darray(Darray(sizes, 5, 0), 7, 1).u64(0).u64(0).raw({0, 0, 0, 0});
  sizes.u64(5).u64(1).u64(0x4);
  Hand offsets;  // 0 1 3 4
  // The ones sit at value + i, so 0 1 3 4 give bits 0, 2, 5 and 7, which is 0xA5; the 6 zeros of
  // the 10 bits start at bit 1.
  offsets.u64(5).u64(10).u64(1).u64(0xA5);
  Darray(Darray(offsets, 4, 0), 6, 1).u64(0).u64(0).raw({0, 0, 0, 0});
  ContainerWriter w;
  // t_leafOffsets slices these bytes: leaf 0 is byte 0 ({5}), leaf 1 is bytes 1 and 2 ({7, 9}),
  // and leaf 2 is byte 3 (the link).
  w.Add("t_leafs", {0x15, 0x1D, 0x02, 0x03})
      .Add("t_size", sizes.b)
      .Add("t_chars", {0, 'a', 'b', 'b'})
      .Add("t_topology", topology.b)
      .Add("t_ending", ending.b)
      .Add("t_leafOffsets", offsets.b);
  return w.Build();
}

TEST(SuccinctTrie, HandWrittenThreeKeyTrie) {
  TempFile f(HandWrittenTrie());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  Reader reader(c, "t");
  TrieT trie(&reader);
  // The empty prefix spans every key, [0, 3).
  EXPECT_EQ(trie.PrefixSearch(""), Range(0, 3));
  EXPECT_EQ(trie.PrefixSearch("a"), Range(0, 2));
  EXPECT_EQ(trie.PrefixSearch("ab"), Range(1, 2));
  EXPECT_EQ(trie.PrefixSearch("b"), Range(2, 3));
  EXPECT_EQ(trie.PrefixSearch("c"), TrieT::kNoPrefix);
  // "abc" runs past the leaf "ab", so no range is returned.
  EXPECT_EQ(trie.PrefixSearch("abc"), TrieT::kNoPrefix);
  EXPECT_EQ(trie.BinarySearch({3, 1}, 'x'), TrieT::kNotFound);  // "ab" has no children
  EXPECT_EQ(trie.BinarySearch({0, 0}, 'b'), uint64_t{2} << 32 | 2);
  ind::NamesSearchLeaf leaf;
  // In both calls the returned count equals the number of ids loaded.
  EXPECT_EQ(reader.GetLeaf(1, leaf), 2u);
  EXPECT_EQ(leaf.m_ids, (Ids{7, 9}));
  // The link is followed, so leaf 2 reports the ids of leaf 0.
  EXPECT_EQ(reader.GetLeaf(2, leaf), 1u);  // link to leaf 0
  EXPECT_EQ(leaf.m_ids, Ids{5});
}

TEST(SuccinctTrie, WriterMatchesHandWrittenSections) {
  ContainerWriter w;
  testsupport::AddTrie(w, "t",
                       {{"a", {0x15}}, {"ab", {0x1D, 0x02}}, {"b", testsupport::LinkSet(0)}});
  // AddTrie is given the same leaf bytes that HandWrittenTrie stores in t_leafs.
  EXPECT_EQ(w.Build(), HandWrittenTrie());
}

std::string RandomKey(std::mt19937& rng) {
  // std::string compares bytes as unsigned char, so 0xC3, 0xA9 and 0xFF sort after the ASCII
  // bytes, and the trie's order must agree with std::set.
  static const std::string alphabet = "abcde\xC3\xA9\xFF 1";
  std::string key;
  for (size_t n = 1 + rng() % 8; n > 0; --n)
    key += alphabet[rng() % alphabet.size()];
  return key;
}

TEST(SuccinctTrie, RandomKeysAgainstBruteForce) {
  std::mt19937 rng(17);
  std::set<std::string> keySet;
  while (keySet.size() < 2000)
    keySet.insert(RandomKey(rng));
  const std::vector<std::string> keys(keySet.begin(), keySet.end());
  std::map<std::string, Bytes> leaves;
  std::vector<Ids> want(keys.size());
  for (size_t k = 0; k < keys.size(); ++k) {
    Ids ids;
    // Ids rise strictly, by 1 to 90 each step, with at most 20 per key.
    for (uint32_t id = rng() % 100, n = 1 + rng() % 20; n > 0; --n)
      ids.push_back(id += 1 + rng() % 90);
    want[k] = ids;
    switch (k % 4) {
      case 0:
        leaves[keys[k]] = testsupport::DeltaSet(ids);
        break;
      case 1:
        leaves[keys[k]] = testsupport::BitmapSet(ids);
        break;
      case 2:
        leaves[keys[k]] = testsupport::RiceSet(ids, 4);
        break;
      default: {  // a link, every other one through a second link
        // When k % 8 is 7 the target k - 4 is itself a link to k - 5. For example, key 7 links to
        // 3, which links to 2, a Rice set.
        const size_t target = k % 8 == 7 ? k - 4 : k - 1;
        want[k] = want[target];
        leaves[keys[k]] = testsupport::LinkSet(static_cast<uint32_t>(target));
        break;
      }
    }
  }
  ContainerWriter w;
  // The index opened under "names" reads the sections written under "names_search", as the "x" and
  // "x_search_ending" test below also shows.
  testsupport::AddTrie(w, "names_search", leaves);
  TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  ind::NamesSearchIndex index(c, "names");
  ASSERT_FALSE(index.IsEmpty());
  const TrieT& trie = *index.GetTrie();

  std::set<std::string> prefixes = {""};
  for (const auto& k : keys) {
    for (size_t n = 1; n <= k.size(); ++n)
      prefixes.insert(k.substr(0, n));
    // 'z' is not in the alphabet, so k + "z" is a prefix that no key has.
    prefixes.insert(k + "z");
  }
  for (const auto& p : prefixes) {
    // The keys are sorted, so every key starting with p follows lower_bound in one contiguous run.
    const auto first = std::lower_bound(keys.begin(), keys.end(), p) - keys.begin();
    auto end = first;
    while (end < static_cast<long>(keys.size()) && keys[end].compare(0, p.size(), p) == 0)
      ++end;
    const uint64_t got = trie.PrefixSearch(p);
    // With 2000 keys the empty prefix always has a range, which is [0, 2000).
    if (first == end && p != "") {
      EXPECT_EQ(got, TrieT::kNoPrefix) << p;
    } else {
      EXPECT_EQ(got, Range(static_cast<uint32_t>(first), static_cast<uint32_t>(end))) << p;
    }
  }
  ind::NamesSearchLeaf leaf;
  for (size_t k = 0; k < keys.size(); ++k) {
    index.GetReader()->GetLeaf(static_cast<uint32_t>(k), leaf);
    EXPECT_EQ(leaf.m_ids, want[k]) << k;
  }
}

TEST(SuccinctTrie, LinkCyclesAreRefused) {
  ContainerWriter w;
  // The two leaves link to each other, so GetLeaf must throw instead of following links forever.
  testsupport::AddTrie(w, "t", {{"a", testsupport::LinkSet(1)}, {"b", testsupport::LinkSet(0)}});
  TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  Reader reader(c, "t");
  kvist::TrieGeoindexLeaf leaf;
  EXPECT_THROW(reader.GetLeaf(0, leaf), kvist::IOException);
}

TEST(NamesSearchIndex, MissingSectionsLeaveItEmptyWithOneWarning) {
  ContainerWriter w;
  testsupport::AddTrie(w, "x_search", {{"a", {0x01}}});
  // A missing section leaves the index empty and logs one warning, where damaged bytes throw (see
  // below).
  w.Remove("x_search_ending");
  TempFile f(w.Build());
  kvist::io::FilesContainerR c(f.Fd(), "n");
  testsupport::CommonLogCapture log;
  ind::NamesSearchIndex index(c, "x");
  const auto lines = log.take();
  EXPECT_TRUE(index.IsEmpty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Tag not found: x_search_ending"), std::string::npos);
}

TEST(NamesSearchIndex, ErrorBudgetByTokenLength) {
  // The budget is 0 below length 4, 1 for 4 and 5, 2 for 6 to 8, and 3 from 9 on.
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {3, 0}, {4, 1}, {5, 1},
                                             {6, 2}, {8, 2}, {9, 3}, {30, 3}};
  for (auto [length, budget] : cases) {
    EXPECT_EQ(ind::NamesSearchIndex::GetErrorsCount(std::u32string(length, U'a')), budget);
  }
}

}  // namespace

namespace {

TEST(NamesSearchIndex, DamagedSectionsThrowInsteadOfLeavingItEmpty) {
  const std::pair<const char*, testsupport::Bytes> damages[] = {
      {"x_search_topology", {1, 2, 3}},
      {"x_search_leafOffsets", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"x_search_size", {9}},
  };
  for (const auto& [tag, bytes] : damages) {
    ContainerWriter w;
    testsupport::AddTrie(w, "x_search", {{"a", {0x01}}});
    // The damaged bytes go under a tag that AddTrie also wrote.
    w.Add(tag, bytes);
    TempFile f(w.Build());
    kvist::io::FilesContainerR c(f.Fd(), "n");
    EXPECT_THROW(ind::NamesSearchIndex(c, "x"), kvist::CorruptedDataException) << tag;
  }
}

}  // namespace
