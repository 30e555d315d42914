#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "lumora/offline/engine/context/names_lookup.hpp"
#include "tools/index_writer/id_set_writer.hpp"
#include "tools/index_writer/temp_file.hpp"
#include "tools/index_writer/trie_writer.hpp"

namespace {

using testsupport::Bytes;
using testsupport::ContainerWriter;
using testsupport::TempFile;
using Ids = std::vector<uint32_t>;
// (ids of a reported leaf, errors), in report order.
using Reports = std::vector<std::pair<Ids, uint8_t>>;

// The Levenshtein distance of the token to the key, and its least distance
// to any prefix of the key (the key itself included): a plain table scan.
std::pair<uint32_t, uint32_t> Distances(const std::u32string& token, const std::u32string& key) {
  std::vector<uint32_t> row(token.size() + 1);
  for (size_t j = 0; j < row.size(); ++j)
    row[j] = static_cast<uint32_t>(j);
  uint32_t prefixMin = row.back();
  for (const char32_t c : key) {
    std::vector<uint32_t> next(row.size());
    next[0] = row[0] + 1;
    for (size_t j = 1; j < row.size(); ++j)
      next[j] = token[j - 1] == c ? row[j - 1] : 1 + std::min({row[j - 1], row[j], next[j - 1]});
    row = std::move(next);
    prefixMin = std::min(prefixMin, row.back());
  }
  return {row.back(), prefixMin};
}

// A names trie "n" whose key k (in byte order) holds the id k; every fifth
// leaf is a link to the leaf before it and so holds that leaf's id.
class NamesFile {
 public:
  explicit NamesFile(const std::set<std::string>& keys) : m_keys(keys.begin(), keys.end()) {
    std::map<std::string, Bytes> leaves;
    for (uint32_t k = 0; k < m_keys.size(); ++k) {
      const bool link = k % 5 == 4;
      m_ids.push_back(link ? m_ids[k - 1] : Ids{k});
      leaves[m_keys[k]] = link ? testsupport::LinkSet(k - 1) : testsupport::DeltaSet({k});
    }
    ContainerWriter w;
    if (!leaves.empty()) testsupport::AddTrie(w, "n_search", leaves);
    m_file = std::make_unique<TempFile>(w.Build());
    m_container = std::make_unique<kvist::io::FilesContainerR>(m_file->Fd(), "n");
    m_index = std::make_unique<ind::NamesSearchIndex>(*m_container, "n");
  }

  Reports Lookup(const std::u32string& token, bool whole, bool exactDigits) const {
    Reports got;
    ind::CorrectionsSearch(*m_index, token, whole, exactDigits,
                           [&](const Ids& ids, uint8_t errors) { got.emplace_back(ids, errors); });
    return got;
  }

  // The same answer from a scan of every key.
  Reports Scan(std::u32string token, bool whole, bool exactDigits) const {
    size_t budget = ind::NamesSearchIndex::GetErrorsCount(token);
    std::u32string digits;
    if (exactDigits) {
      while (!token.empty() && strings::IsNumberAscii(token[digits.size()]) &&
             digits.size() < token.size())
        digits += token[digits.size()];
      if (!digits.empty()) {
        token.erase(0, digits.size());
        budget = std::min(budget, token.size());
      }
    }
    Reports want;
    for (uint32_t k = 0; k < m_keys.size(); ++k) {
      std::u32string key = strings::toUtf32(m_keys[k]);
      if (key.compare(0, digits.size(), digits) != 0) continue;
      key.erase(0, digits.size());
      const auto [distance, prefixDistance] = Distances(token, key);
      const uint32_t best = whole ? distance : prefixDistance;
      if (best <= budget) want.emplace_back(m_ids[k], static_cast<uint8_t>(best));
    }
    return want;
  }

  const std::vector<std::string>& Keys() const { return m_keys; }
  const Ids& IdsOf(const std::string& key) const {
    return m_ids[std::find(m_keys.begin(), m_keys.end(), key) - m_keys.begin()];
  }

 private:
  std::vector<std::string> m_keys;
  std::vector<Ids> m_ids;
  std::unique_ptr<TempFile> m_file;
  std::unique_ptr<kvist::io::FilesContainerR> m_container;
  std::unique_ptr<ind::NamesSearchIndex> m_index;
};

Reports Sorted(Reports r) {
  std::sort(r.begin(), r.end());
  return r;
}

const std::vector<std::u32string> kAlphabet = {U"a", U"b", U"n",  U"1", U"2",
                                               U"é", U"ж", U"中", U"😀", U" "};

std::u32string RandomWord(std::mt19937& rng, size_t maxLength) {
  std::u32string w;
  for (size_t n = rng() % (maxLength + 1); n > 0; --n)
    w += kAlphabet[rng() % kAlphabet.size()];
  return w;
}

// A key with a few random edits, so that lookups find something.
std::u32string Mutate(std::mt19937& rng, std::u32string w) {
  for (int n = rng() % 4; n > 0; --n) {
    const size_t at = w.empty() ? 0 : rng() % (w.size() + 1);
    const std::u32string c = kAlphabet[rng() % kAlphabet.size()];
    switch (rng() % 3) {
      case 0:
        w.insert(at, c);
        break;
      case 1:
        if (at < w.size()) w.erase(at, 1);
        break;
      default:
        if (at < w.size()) w[at] = c[0];
    }
  }
  return w;
}

TEST(NamesLookup, AgainstLevenshteinScanOfAllKeys) {
  std::mt19937 rng(3);
  for (int round = 0; round < 8; ++round) {
    std::set<std::string> keys;
    const size_t count = 1 + rng() % 300;
    while (keys.size() < count)
      keys.insert(strings::toUtf8(RandomWord(rng, 9)));
    const NamesFile file(keys);
    for (int q = 0; q < 80; ++q) {
      const std::u32string token =
          q % 3 == 0 ? RandomWord(rng, 12)
                     : Mutate(rng, strings::toUtf32(file.Keys()[rng() % file.Keys().size()]));
      for (const bool whole : {true, false}) {
        for (const bool digits : {false, true}) {
          SCOPED_TRACE(strings::toUtf8(token) + (whole ? " whole" : " prefix") +
                       (digits ? " digits" : ""));
          const Reports got = file.Lookup(token, whole, digits);
          const Reports want = file.Scan(token, whole, digits);
          if (whole) {
            ASSERT_EQ(Sorted(got), Sorted(want));
          } else {
            ASSERT_EQ(got, want);  // one report per key, in key order
          }
        }
      }
    }
  }
}

TEST(NamesLookup, WorkedCases) {
  const NamesFile f({"main", "mainz", "london", "lindau", "42d", "43nd", "12", "125", "zoo"});
  // Ancestors are reported before their descendants.
  EXPECT_EQ(f.Lookup(U"mainz", true, false),
            (Reports{{f.IdsOf("main"), 1}, {f.IdsOf("mainz"), 0}}));
  EXPECT_TRUE(f.Lookup(U"mian", true, false).empty());
  EXPECT_EQ(f.Lookup(U"zoo", true, false).size(), 1u);  // budget 0
  EXPECT_EQ(f.Lookup(U"zo", false, false).size(), 1u);

  const Reports lond = f.Lookup(U"lond", false, false);
  EXPECT_EQ(lond, (Reports{{f.IdsOf("lindau"), 1}, {f.IdsOf("london"), 0}}));

  const Reports nd = f.Lookup(U"42nd", true, true);
  ASSERT_EQ(nd.size(), 1u);
  EXPECT_EQ(nd[0].second, 1);
  EXPECT_EQ(f.Lookup(U"12", true, true).size(), 1u);
  EXPECT_EQ(f.Lookup(U"12", false, true).size(), 2u);
  EXPECT_TRUE(f.Lookup(U"99main", true, true).empty());
  EXPECT_EQ(f.Lookup(U"", false, false).size(), f.Keys().size());

  // After the digits, the rest gets at most as many errors as it has code points.
  const NamesFile d({"12345678", "12345678x", "123456ab", "123456abc"});
  EXPECT_EQ(d.Lookup(U"12345678", true, true), (Reports{{d.IdsOf("12345678"), 0}}));
  EXPECT_EQ(d.Lookup(U"123456a", true, true), (Reports{{d.IdsOf("123456ab"), 1}}));
  EXPECT_EQ(d.Lookup(U"12345678", true, false).size(), 3u);  // budget 2 without the rule
  EXPECT_TRUE(f.Lookup(U"", true, false).empty());
}

TEST(NamesLookup, EmptyIndexAndLongTokens) {
  const NamesFile empty({});
  bool called = false;
  ContainerWriter none;
  TempFile file(none.Build());
  kvist::io::FilesContainerR c(file.Fd(), "n");
  const ind::NamesSearchIndex index(c, "n");
  ind::CorrectionsSearch(index, U"main", true, false, [&](const Ids&, uint8_t) { called = true; });
  EXPECT_FALSE(called);

  // A megabyte token walks a narrow band of each row.
  const NamesFile f({"main", "mainz"});
  const std::u32string huge(1 << 20, U'a');
  EXPECT_TRUE(f.Lookup(huge, true, false).empty());
  EXPECT_TRUE(f.Lookup(huge, false, true).empty());
  EXPECT_TRUE(f.Lookup(std::u32string(1 << 20, U'7'), false, true).empty());
}

// A link cycle would hang the lookup, and an id past an id value's 29 bits
// would wrap into another object's id: both are errors, the largest id is not.
TEST(NamesLookup, DamagedLeavesAreErrors) {
  struct Case {
    const char* what;
    std::map<std::string, Bytes> leaves;
    bool damaged;
  };
  const std::vector<Case> cases = {
      {"link cycle", {{"a", testsupport::LinkSet(1)}, {"b", testsupport::LinkSet(0)}}, true},
      {"id past 29 bits", {{"a", testsupport::DeltaSet({7, idset::kMaxId + 1})}}, true},
      {"largest id", {{"a", testsupport::DeltaSet({7, idset::kMaxId})}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ContainerWriter w;
    testsupport::AddTrie(w, "n_search", c.leaves);
    TempFile file(w.Build());
    kvist::io::FilesContainerR container(file.Fd(), "n");
    const ind::NamesSearchIndex index(container, "n");
    Reports got;
    auto lookup = [&] {
      ind::CorrectionsSearch(index, U"a", true, false, [&](const Ids& ids, uint8_t errors) {
        got.emplace_back(ids, errors);
      });
    };
    if (c.damaged) {
      EXPECT_THROW(lookup(), kvist::IOException);
      EXPECT_TRUE(got.empty());
    } else {
      lookup();
      EXPECT_EQ(got, (Reports{{{7, idset::kMaxId}, 0}}));
    }
  }
}

// An id an id value cannot hold, in a leaf of any coding, is damage of the
// tile named in the error, never an id that wraps into another.
TEST(NamesLookup, IdsBeyondWhatAnIdValueHoldsAreDamage) {
  constexpr uint32_t kMax = idset::kMaxId;
  const struct {
    const char* what;
    Bytes leaf;
    bool damaged;
  } cases[] = {
      {"largest id", testsupport::DeltaSet({3, kMax}), false},
      {"one more", testsupport::DeltaSet({3, kMax + 1}), true},
      {"largest id, Rice", testsupport::RiceSet({kMax - 1, kMax}, 27), false},
      {"one more, Rice", testsupport::RiceSet({5, kMax + 1}, 27), true},
      {"top of 32 bits", testsupport::DeltaSet({UINT32_MAX}), true},
  };
  for (const auto& c : cases) {
    ContainerWriter w;
    testsupport::AddTrie(w, "n_search", {{"main", c.leaf}});
    TempFile file(w.Build());
    kvist::io::FilesContainerR container(file.Fd(), "tile-7");
    const ind::NamesSearchIndex index(container, "n");
    Ids got;
    auto lookup = [&] {
      ind::CorrectionsSearch(index, U"main", true, false,
                             [&](const Ids& ids, uint8_t) { got = ids; });
    };
    if (!c.damaged) {
      lookup();
      EXPECT_EQ(got.back(), kMax) << c.what;
      continue;
    }
    try {
      lookup();
      ADD_FAILURE() << c.what;
    } catch (const kvist::CorruptedDataException& e) {
      EXPECT_NE(std::string(e.what()).find("tile-7"), std::string::npos) << c.what;
    }
    EXPECT_TRUE(got.empty()) << c.what;
  }
}

}  // namespace
