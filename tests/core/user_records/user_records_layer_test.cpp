/*
 * Tests the word index (Trie), the grid index (GeoIndex), UserRecordsLayerImpl and the
 * UserRecordsLayer handle that queues edits for it. The central test drives LayerModel, a plain
 * id-to-record map, and a layer with the same random edits. After each step it checks that the
 * stored records, both word indexes and the grid cells equal what the model derives, and that
 * lookups agree with a scan of the model. Fixture cases pin single rules such as replacement,
 * punctuation and refusal. The handle tests check that edits wait for the scheduler, outlive the
 * handle and run one at a time when sent from several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lumora/core/user_records/user_records_layer.hpp"
#include "lumora/platform/common/manual_scheduler.hpp"
#include "lumora/text/search_key.hpp"
#include "tests/support/user_record_builder.hpp"

namespace lumora::search {
namespace {

using IdSets = std::map<std::string, std::multiset<std::string>>;

// Collapses a lookup result to its record ids; since the result is a set, several entries for one
// record count once.
std::set<std::string> idsOf(const UserRecordsLayerImpl::RecordTrie::ValueSet& found) {
  std::set<std::string> ids;
  for (const auto& ref : found)
    ids.insert(ref.record->id);
  return ids;
}

// --- word index -------------------------------------------------------------

TEST(Trie, FindByTokenWholeWordOrPrefix) {
  Trie<int> trie;
  trie.add("cab", 1);
  trie.add("cafe", 2);
  trie.add("car", 3);
  trie.add("dog", 4);
  struct Case {
    std::string token;
    bool exact;
    std::vector<int> expected;
  };
  // Prefix lookups match only the start of a word, so "e" finds nothing although "cafe" ends with
  // it. An empty prefix returns every value, while an exact lookup of "" or of a non-word such as
  // "ca" returns none.
  const std::vector<Case> cases = {
      {"ca", false, {1, 2, 3}}, {"ca", true, {}},    {"cafe", true, {2}}, {"", false, {1, 2, 3, 4}},
      {"", true, {}},           {"dogs", false, {}}, {"e", false, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trie.findByToken(c.token, c.exact), c.expected) << c.token << " " << c.exact;
}

// The words are split on runs of spaces, so "  cafe  cafe " stores value 1 under "cafe" only once.
// words() is ordered by word, so "bar" comes first and "cafe" second.
TEST(Trie, RepeatedWordsStoreAValueOnce) {
  Trie<int> trie;
  trie.add("  cafe  cafe ", 1);
  trie.add("cafe bar", 2);
  trie.add("bar cafe", 3);
  const auto& lists = trie.words();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists.begin()->first, "bar");
  EXPECT_EQ(std::next(lists.begin())->second, (std::vector<int>{1, 2, 3}));
  // Removing by text drops the value from each of its words; removing a value that was never
  // added, such as 7, changes nothing.
  trie.remove("cafe bar", 2);
  trie.remove("cafe", 7);
  EXPECT_EQ(lists.begin()->second, std::vector<int>{3});
  // Once its last value goes, "bar" leaves the map. "cafe" keeps 3, because only the text "bar"
  // was removed.
  trie.remove("bar", 3);
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists.begin()->second, (std::vector<int>{1, 3}));
}

TEST(Trie, FindByWordsIntersects) {
  Trie<int> trie;
  trie.add("cafe central", 1);
  trie.add("central station", 2);
  trie.add("cafe luna", 3);
  // These values only make "central" long; results are intersections, so they never appear unless
  // a case matches "central" alone.
  for (int i = 10; i < 200; ++i)
    trie.add("central", i);  // a common word, so the rarer ones lead
  struct Case {
    std::string text;
    bool lastWordIsPrefix;
    std::vector<int> expected;
  };
  // Only the last word is a prefix, so "caf central" needs a whole word "caf" and finds nothing.
  // One word may serve both roles: in "cafe c", record 3 matches because "cafe" itself starts with
  // "c". Empty or blank text finds nothing, unlike findByToken("", false).
  const std::vector<Case> cases = {
      {"caf", true, {1, 3}},
      {"caf", false, {}},
      {"caf central", true, {}},
      {"central caf", true, {1}},
      {"central st", true, {2}},
      {"central cafe luna", false, {}},
      {"cafe luna", false, {3}},
      {"unknown central", true, {}},
      {"cafe c", true, {1, 3}},
      {"station c", true, {2}},
      {"", true, {}},
      {"   ", true, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(trie.findByWords(c.text, c.lastWordIsPrefix), c.expected) << c.text;
}

// --- grid index -------------------------------------------------------------

TEST(GeoIndex, BlockAroundACellInCellOrder) {
  // forEachNear visits cells up to 5 away on each axis, ordered by x and then y: (-5,5), (0,0),
  // (5,-5). Values in a cell come in insertion order, so 1 precedes 6. Cells at distance 6 and the
  // far cell in the same column are skipped.
  GeoIndex<int> grid;
  grid.add({0, 0}, 1);
  grid.add({5, -5}, 2);
  grid.add({-5, 5}, 3);
  grid.add({6, 0}, 4);
  grid.add({0, 6}, 5);
  grid.add({0, 0}, 6);
  grid.add({-5, 1000}, 7);  // same column, far away
  std::vector<int> seen;
  grid.forEachNear({0, 0}, 5, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 6, 2}));
}

// The block around the extreme corner must not wrap around the integer range; cell x = kMax-5
// sorts before kMax, hence 2 before 1.
TEST(GeoIndex, BlockAtTheEdgeOfTheIntegerRange) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  GeoIndex<int> grid;
  grid.add({kMax, kMin}, 1);
  grid.add({kMax - 5, kMin + 5}, 2);
  std::vector<int> seen;
  grid.forEachNear({kMax, kMin}, 5, [&](int v) { seen.push_back(v); });
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
}

TEST(GeoIndex, RemovingTheLastValueRemovesTheCell) {
  GeoIndex<int> grid;
  grid.add({1, 2}, 1);
  grid.add({1, 2}, 2);
  grid.remove({1, 2}, 1);
  ASSERT_EQ(grid.cells().size(), 1u);
  EXPECT_EQ(grid.cells().begin()->second, std::vector<int>{2});
  grid.remove({1, 2}, 2);
  // Removing from a cell that holds nothing is a no-op.
  grid.remove({9, 9}, 2);
  EXPECT_TRUE(grid.cells().empty());
}

// --- layer against a model --------------------------------------------------

// Bytes that are not UTF-8; a record holding them anywhere is refused.
const std::string kInvalid = "caf\xC3\xFF";

// Words differing in case, accents, punctuation, a tab and a ligature, so random names collide or
// differ after normalization; kInvalid is the only entry that makes the model refuse a record.
const std::vector<std::string> kWords = {
    "Cafe", "café", "CAFE", "Café,", "central", "Central", "cab", "car", "ca", "Home",   "home-",
    "bär",  "BAR",  "a",    "Ä",     "12",      "x\ty",    ",",   "ß",   "ﬁx", kInvalid,
};
const std::vector<std::string> kSeparators = {" ", "  ", ", ", " - "};

// Reference model of the layer: an id-to-record map that applies the same edits and predicts every
// index from it.
class LayerModel {
 public:
  explicit LayerModel(uint32_t seed) : random_(seed) {}

  UserRecord randomRecord() {
    UserRecord record;
    // Ids come from only eight values, so upserts often replace an existing record.
    record.id = "r" + std::to_string(pick(8));
    record.name = randomText();
    if (chance(0.8)) record.center = randomCenter();
    if (chance(0.5)) record.categories = randomTexts();
    if (chance(0.5)) record.indexTokens = randomTexts();
    record.fromType = static_cast<ResultType>(pick(16));
    return record;
  }
  // Draws from nine values, so "r8", which randomRecord never makes, removes an id that is absent.
  std::string randomId() { return "r" + std::to_string(pick(9)); }
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  // What the layer should do.
  void upsert(const UserRecord& record) {
    // A refused record leaves any earlier record with that id in place, matching
    // RefusedEditsLeaveTheLayerAsItWas.
    if (accepted(record)) records_[record.id] = record;
  }
  void remove(const std::string& id) { records_.erase(id); }
  void clear() { records_.clear(); }

  // Checks the records first and then that every index entry points at a record the layer holds
  // now. This catches entries left behind by a replace or remove.
  void expectMatches(const UserRecordsLayerImpl& layer) const {
    std::map<std::string, UserRecord> stored;
    // The sequence number of each stored record is ignored; only the record contents are compared.
    for (const auto& [record, sequence] : layer.records())
      stored[record.id] = record;
    ASSERT_EQ(stored, records_);

    std::set<const UserRecord*> live;
    for (const auto& stored : layer.records())
      live.insert(&stored.record);
    const auto nameWords = wordsById(true);
    // Name index words come from the name plus indexTokens, and category index words from
    // categories only (see wordsOf).
    EXPECT_EQ(contents(layer.nameIndex(), live), byWord(nameWords));
    EXPECT_EQ(contents(layer.categoryIndex(), live), byWord(wordsById(false)));
    EXPECT_EQ(cells(layer.gridIndex(), live), expectedCells());
    expectLookups(layer, nameWords);
  }

 private:
  // Zero to four words, so blank and space-padded names occur.
  std::string randomText() {
    std::string text = chance(0.2) ? " " : "";
    const size_t count = pick(5);
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) text += kSeparators[pick(kSeparators.size())];
      text += kWords[pick(kWords.size())];
    }
    if (chance(0.2)) text += "  ";
    return text;
  }
  std::vector<std::string> randomTexts() {
    std::vector<std::string> texts(pick(4));
    for (auto& text : texts)
      text = randomText();
    return texts;
  }
  Point randomCenter() {
    // NaN and infinite centres are refused by accepted(); a finite centre outside the coordinate
    // range is kept.
    if (chance(0.05)) return {std::nan(""), 10};
    if (chance(0.05)) return {0, std::numeric_limits<double>::infinity()};
    if (chance(0.05)) return {400, -95};  // out of range, but finite: stored
    const double step = 180.0 / 16777216.0;
    // Each coordinate takes one of three values, 0, step or 2·step, so several records often share
    // a centre or sit close together.
    return {static_cast<double>(pick(3)) * step, static_cast<double>(pick(3)) * step};
  }

  // Random texts can hold invalid bytes only through kInvalid, so a substring test is enough here.
  static bool valid(const std::string& text) { return text.find(kInvalid) == std::string::npos; }
  static bool accepted(const UserRecord& record) {
    if (!valid(record.name)) return false;
    for (const auto& texts : {record.categories, record.indexTokens}) {
      for (const auto& text : texts.value_or(std::vector<std::string>{}))
        if (!valid(text)) return false;
    }
    // A missing centre is accepted; a present one needs both coordinates finite.
    return !record.center || (std::isfinite(record.center->x) && std::isfinite(record.center->y));
  }

  // Non-empty runs between spaces of the normalized text.
  static std::set<std::string> words(const std::string& text) {
    std::set<std::string> found;
    std::string word;
    // The trailing space flushes the last word; empty runs between repeated spaces are skipped.
    for (char c : strings::normalize(text) + " ") {
      if (c != ' ') {
        word += c;
      } else if (!word.empty()) {
        found.insert(word);
        word.clear();
      }
    }
    return found;
  }
  static std::set<std::string> wordsOf(const UserRecord& record, bool names) {
    std::vector<std::string> texts;
    if (names) texts.push_back(record.name);
    const auto& extra = names ? record.indexTokens : record.categories;
    if (extra) texts.insert(texts.end(), extra->begin(), extra->end());
    std::set<std::string> found;
    for (const auto& text : texts)
      found.merge(words(text));
    return found;
  }
  std::map<std::string, std::set<std::string>> wordsById(bool names) const {
    std::map<std::string, std::set<std::string>> found;
    for (const auto& [id, record] : records_)
      found[id] = wordsOf(record, names);
    return found;
  }
  static IdSets byWord(const std::map<std::string, std::set<std::string>>& wordsById) {
    IdSets expected;
    for (const auto& [id, words] : wordsById) {
      for (const auto& word : words)
        expected[word].insert(id);
    }
    return expected;
  }
  // Uses the same toPointI conversion that the layer is expected to use for grid cells; records
  // without a centre get no cell.
  std::map<std::pair<int32_t, int32_t>, std::multiset<std::string>> expectedCells() const {
    std::map<std::pair<int32_t, int32_t>, std::multiset<std::string>> expected;
    for (const auto& [id, record] : records_) {
      if (!record.center) continue;
      const PointI cell = toPointI(*record.center);
      expected[{cell.x, cell.y}].insert(id);
    }
    return expected;
  }
  // Apart from collecting ids, this requires each word's list to be non-empty (emptied words must
  // be dropped) and sorted.
  static IdSets contents(const UserRecordsLayerImpl::RecordTrie& trie,
                         const std::set<const UserRecord*>& live) {
    IdSets found;
    for (const auto& [word, values] : trie.words()) {
      EXPECT_FALSE(values.empty()) << word;
      EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << word;
      for (const auto& ref : values) {
        EXPECT_TRUE(live.count(ref.record)) << word;
        found[word].insert(ref.record->id);
      }
    }
    return found;
  }
  static std::map<std::pair<int32_t, int32_t>, std::multiset<std::string>> cells(
      const UserRecordsLayerImpl::RecordGrid& grid, const std::set<const UserRecord*>& live) {
    std::map<std::pair<int32_t, int32_t>, std::multiset<std::string>> found;
    for (const auto& [cell, values] : grid.cells()) {
      EXPECT_FALSE(values.empty());
      for (const UserRecord* record : values) {
        EXPECT_TRUE(live.count(record));
        found[{cell.x, cell.y}].insert(record->id);
      }
    }
    return found;
  }

  // Whole-word and prefix lookups of every probe against a scan of the model.
  // Whole-word and prefix lookups of every probe, and of two-word texts whose
  // last word is a prefix, against a scan of the model.
  void expectLookups(const UserRecordsLayerImpl& layer,
                     const std::map<std::string, std::set<std::string>>& nameWords) const {
    // Fixed prefixes, with "zzz" matching nothing, plus the normalized words of every valid kWord.
    // The empty probe finds nothing when exact and every record with a name word as a prefix.
    std::set<std::string> probes = {"", "c", "ca", "caf", "b", "ba", "h", "x", "zzz"};
    for (const auto& word : kWords) {
      if (valid(word)) probes.merge(words(word));
    }
    const auto has = [&](const std::string& id, const std::string& probe, bool exact) {
      return std::any_of(nameWords.at(id).begin(), nameWords.at(id).end(), [&](const auto& word) {
        return exact ? word == probe : word.starts_with(probe);
      });
    };
    for (const auto& probe : probes) {
      for (bool exact : {true, false}) {
        std::set<std::string> expected;
        for (const auto& [id, words] : nameWords) {
          if (has(id, probe, exact)) expected.insert(id);
        }
        EXPECT_EQ(idsOf(layer.nameIndex().findByToken(probe, exact)), expected)
            << probe << " " << exact;
      }
      for (const std::string last : {"c", "ca", "h", "cafe"}) {
        std::set<std::string> expected;
        for (const auto& [id, words] : nameWords) {
          // An empty probe gives text " last", which the expected set treats as the prefix
          // condition alone.
          if ((probe.empty() || has(id, probe, true)) && has(id, last, false)) expected.insert(id);
        }
        EXPECT_EQ(idsOf(layer.nameIndex().findByWords(probe + " " + last, true)), expected)
            << probe << " " << last;
      }
    }
  }

  std::mt19937 random_;
  std::map<std::string, UserRecord> records_;
};

TEST(UserRecordsLayer, RandomEditsKeepIndexesEqualToTheModel) {
  // Ten seeds of 150 steps each. Ops 0–3 upsert one record, 4–5 upsert a batch, 6–7 remove one id
  // and 8 removes a batch. Op 9 clears with probability 0.3, otherwise it does nothing.
  for (uint32_t seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    LayerModel model(seed);
    auto scheduler = common::ManualScheduler::Create();
    auto impl = std::make_shared<UserRecordsLayerImpl>("history", 100);
    UserRecordsLayer layer(impl, scheduler);
    for (int step = 0; step < 150; ++step) {
      const size_t op = model.pick(10);
      if (op < 4) {
        auto record = model.randomRecord();
        model.upsert(record);
        layer.upsert(std::move(record));
      } else if (op < 6) {
        // A batch may repeat an id; the model applies it in order, so the last accepted record
        // wins and the layer must agree.
        std::vector<UserRecord> records(model.pick(5));
        for (auto& record : records) {
          record = model.randomRecord();
          model.upsert(record);
        }
        layer.upsertMulti(std::move(records));
      } else if (op < 8) {
        auto id = model.randomId();
        model.remove(id);
        layer.remove(std::move(id));
      } else if (op < 9) {
        std::vector<std::string> ids(model.pick(4));
        for (auto& id : ids) {
          id = model.randomId();
          model.remove(id);
        }
        layer.removeMulti(std::move(ids));
      } else if (model.chance(0.3)) {
        model.clear();
        layer.clear();
      }
      // Handle edits are queued; running the scheduler applies them before the comparison.
      scheduler->runUntilIdle();
      model.expectMatches(*impl);
      // Stops at the first failure so one divergence does not flood the log with follow-on
      // mismatches.
      if (testing::Test::HasFailure()) return;
    }
  }
}

// --- layer cases --------------------------------------------------------------

struct LayerFixture : testing::Test {
  std::set<std::string> find(const std::string& token, bool exact = true) const {
    return idsOf(impl.nameIndex().findByToken(token, exact));
  }
  UserRecordsLayerImpl impl{"favorites", 101};
};

TEST_F(LayerFixture, UpsertReplacesTheRecordAndItsWords) {
  impl.upsert(userRecord("a", "Old Mill"));
  impl.upsert(userRecord("a", "New Bakery"));
  EXPECT_EQ(impl.records().size(), 1u);
  EXPECT_TRUE(find("old").empty());
  EXPECT_EQ(find("bakery"), std::set<std::string>{"a"});
}

// Normalization keeps the comma, so the word is "cafe," and plain "cafe" matches only as a prefix.
TEST_F(LayerFixture, PunctuationStaysInTheWord) {
  impl.upsert(userRecord("a", "Cafe, Central"));
  EXPECT_TRUE(find("cafe").empty());
  EXPECT_EQ(find("cafe", false), std::set<std::string>{"a"});
  EXPECT_EQ(find("cafe,"), std::set<std::string>{"a"});
}

TEST_F(LayerFixture, IndexTokensAndCategoriesAreWordsToo) {
  impl.upsert(
      withCategories(withTokens(userRecord("a", "Flat"), {"home", "WORK"}), {"Coffee Shop"}));
  EXPECT_EQ(find("home"), std::set<std::string>{"a"});
  EXPECT_EQ(find("work"), std::set<std::string>{"a"});
  EXPECT_EQ(idsOf(impl.categoryIndex().findByWords("coffee shop", false)),
            std::set<std::string>{"a"});
}

// Each refused variant reuses id "a". The old record must keep its centre, its word and its single
// grid cell.
TEST_F(LayerFixture, RefusedEditsLeaveTheLayerAsItWas) {
  impl.upsert(userRecord("a", "Home", Point{1, 2}));
  const std::vector<UserRecord> refused = {
      userRecord("a", "Bad \xFF name"),
      withTokens(userRecord("a", "Home"), {"ok", "\xC0\x80"}),
      withCategories(userRecord("a", "Home"), {"\xED\xA0\x80"}),
      userRecord("a", "Home", Point{std::nan(""), 0}),
      userRecord("a", "Home", Point{0, -std::numeric_limits<double>::infinity()}),
  };
  for (const auto& record : refused) {
    impl.upsert(record);
    ASSERT_EQ(impl.records().size(), 1u);
    EXPECT_EQ(impl.records().begin()->record.center, (Point{1, 2}));
    EXPECT_EQ(find("home"), std::set<std::string>{"a"});
    EXPECT_EQ(impl.gridIndex().cells().size(), 1u);
  }
}

// The 20000 tokens hold 5000 distinct words plus "shared", giving 5001 name words; the blank name
// "   " adds none. Removing both records must leave the index empty.
TEST_F(LayerFixture, EmptyNamesAndHugeTokenListsIndexAndUnindexWhole) {
  UserRecord huge = withTokens(userRecord("h", ""), {});
  for (int i = 0; i < 20000; ++i)
    huge.indexTokens->push_back("token" + std::to_string(i % 5000) + " shared");
  impl.upsert(huge);
  impl.upsert(userRecord("e", "   "));
  EXPECT_EQ(impl.records().size(), 2u);
  EXPECT_EQ(impl.nameIndex().words().size(), 5001u);
  EXPECT_EQ(find("shared"), std::set<std::string>{"h"});
  impl.remove("h");
  impl.remove("e");
  EXPECT_TRUE(impl.records().empty());
  EXPECT_EQ(impl.nameIndex().words().size(), 0u);
}

// --- the handle ---------------------------------------------------------------

TEST(UserRecordsLayerHandle, EditsWaitForTheSchedulerAndOutliveTheHandle) {
  auto scheduler = common::ManualScheduler::Create();
  auto impl = std::make_shared<UserRecordsLayerImpl>("history", 100);
  auto layer = std::make_unique<UserRecordsLayer>(impl, scheduler);
  layer->upsertMulti({userRecord("a", "One"), userRecord("b", "Two")});
  layer->removeMulti({"a", "unknown"});
  EXPECT_EQ(layer->name(), "history");
  EXPECT_EQ(scheduler->pendingCount(), 2u);
  EXPECT_TRUE(impl->records().empty());

  // Queued after the reset, these still run. a and b are added, a removed, then clear, c added,
  // and removing b is a no-op, leaving only c.
  layer->clear();
  layer->upsert(userRecord("c", "Three"));
  layer->remove("b");
  layer.reset();
  scheduler->runUntilIdle();
  ASSERT_EQ(impl->records().size(), 1u);
  EXPECT_EQ(impl->records().begin()->record.id, "c");

  // The temporary handle receives the only other strong reference; the queued task keeps the layer
  // alive until it has run and then releases it.
  std::weak_ptr<UserRecordsLayerImpl> pending = impl;
  UserRecordsLayer(std::exchange(impl, nullptr), scheduler).upsert(userRecord("d", "Four"));
  EXPECT_FALSE(pending.expired());
  scheduler->runUntilIdle();
  EXPECT_TRUE(pending.expired());
}

TEST(UserRecordsLayerHandle, EditsFromManyThreadsRunOneAtATimeOnTheScheduler) {
  auto scheduler =
      common::Scheduler::CreateSequenced(common::Scheduler::DestructionPolicy::Synchronous);
  auto impl = std::make_shared<UserRecordsLayerImpl>("history", 100);
  UserRecordsLayer layer(impl, scheduler);
  std::vector<std::thread> editors;
  // Four threads each upsert 50 records and remove every fifth right after (i = 0, 5, …, 45). That
  // removes 10 per thread and leaves 4·40 = 160 records, each with the word "cafe". A thread's
  // remove follows its own upsert only because the scheduler is sequenced.
  for (int t = 0; t < 4; ++t) {
    editors.emplace_back([&layer, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string id = std::to_string(t) + "-" + std::to_string(i);
        layer.upsert(userRecord(id, "Cafe " + id, Point{0.001 * i, 0}));
        if (i % 5 == 0) layer.removeMulti({id});
        EXPECT_EQ(layer.name(), "history");
      }
    });
  }
  for (auto& editor : editors)
    editor.join();
  std::promise<std::pair<size_t, size_t>> counts;
  // Reading on the scheduler puts the read after every queued edit; the future blocks until it has
  // run.
  scheduler->schedule([&] {
    counts.set_value({impl->records().size(), impl->nameIndex().findByToken("cafe", true).size()});
  });
  EXPECT_EQ(counts.get_future().get(), (std::pair<size_t, size_t>{160, 160}));
}

}  // namespace
}  // namespace lumora::search
