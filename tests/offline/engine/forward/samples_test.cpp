#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "lumora/offline/engine/forward/addr_sets.hpp"
#include "lumora/offline/engine/forward/samples_generator.hpp"
#include "lumora/offline/engine/forward/search_addr.hpp"
#include "tests/offline/engine/support/address_tiles.hpp"

namespace {

using idset::MakeIdValue;
using search::PredicateT;
using search::SetPtr;
using Sample = search::SamplesGenerator::Sample;
using Rank = search::SamplesGenerator::Rank;
using Handed = std::vector<std::pair<Sample, Rank>>;

// The reference: every mask of the candidate lists built and judged whole,
// no pruning. The generator must hand out exactly these samples in this order.
Handed EveryMask(const search::SamplesGenerator& g) {
  auto keepsRuns = [](const Sample& sample) {
    std::array<size_t, 8> last;
    last.fill(SIZE_MAX);
    bool placeSeen = false;
    for (size_t k = 0; k < sample.size(); ++k) {
      const size_t q = sample[k]->GetPredicateId() & 7;
      if (last[q] != SIZE_MAX && k != last[q] + 1) return false;
      last[q] = k;
      if (q == static_cast<size_t>(PredicateT::Place)) placeSeen = true;
      if (q == static_cast<size_t>(PredicateT::Postcode) && placeSeen)
        last[static_cast<size_t>(PredicateT::Place)] = k;
    }
    return true;
  };
  uint32_t masks = 1;
  for (const auto& list : g.Candidates())
    masks *= static_cast<uint32_t>(list.size());
  std::vector<std::pair<uint64_t, uint32_t>> records;
  Sample sample;
  search::SamplesGenerator::ReorderBufferT buffer;
  for (uint32_t mask = 0; mask < masks; ++mask) {
    g.GenerateSample(mask, sample);
    const auto houses = std::count_if(sample.begin(), sample.end(), [](const SetPtr& s) {
      return s->predicate == PredicateT::House;
    });
    if (sample.empty() || houses > 2 || !keepsRuns(sample)) continue;
    g.ReorderSampleForIntersect(sample, buffer);
    records.emplace_back(g.EstimateSampleComplexity(sample), mask);
  }
  std::sort(records.begin(), records.end());
  Handed out;
  for (const auto& record : records) {
    g.GenerateSample(record.second, sample);
    g.ReorderSampleForIntersect(sample, buffer);
    out.emplace_back(sample, g.GetSampleRank(sample));
  }
  return out;
}

// What GetSample hands out, checked against every mask judged whole.
Handed Drain(search::SamplesGenerator& g) {
  Handed out;
  Sample s;
  Rank r;
  while (g.GetSample(s, r))
    out.emplace_back(s, r);
  EXPECT_EQ(out, EveryMask(g));
  return out;
}

// Hands out prepared candidate lists, with the address strategy's priorities.
class ListedSets : public search::PredicateGen {
 public:
  ListedSets(search::SearchAddr& strategy, std::vector<std::vector<SetPtr>> lists)
      : m_strategy(strategy), m_lists(std::move(lists)) {}

  std::vector<SetPtr> ProcessToken(uint64_t i) override { return m_lists.at(i); }
  uint8_t GetIntersectPriority(PredicateT p) const override {
    return m_strategy.GetIntersectPriority(p);
  }
  uint8_t GetRankPriority(PredicateT p) const override { return m_strategy.GetRankPriority(p); }
  uint64_t GetIntersectionComplexity(PredicateT a, uint64_t na, PredicateT b,
                                     uint64_t nb) const override {
    return m_strategy.GetIntersectionComplexity(a, na, b, nb);
  }
  bool IsStopped() const override { return false; }

 private:
  search::SearchAddr& m_strategy;
  std::vector<std::vector<SetPtr>> m_lists;
};

// Costs that also depend on which of two sets comes first, so that the order of
// sets with equal reorder keys shows in the complexity, and large enough that
// the ordering of samples looks at more than the low bytes.
class OrderSensitiveCosts : public ListedSets {
 public:
  using ListedSets::ListedSets;
  uint64_t GetIntersectionComplexity(PredicateT a, uint64_t na, PredicateT b,
                                     uint64_t nb) const override {
    return (ListedSets::GetIntersectionComplexity(a, na, b, nb) << 30) + static_cast<uint64_t>(a);
  }
};

// Reports a terminate request from the given poll on.
class StopsAtPoll : public ListedSets {
 public:
  StopsAtPoll(search::SearchAddr& strategy, std::vector<std::vector<SetPtr>> lists, size_t stopAt)
      : ListedSets(strategy, std::move(lists)), m_stopAt(stopAt) {}
  bool IsStopped() const override { return m_polls++ >= m_stopAt; }
  size_t Polls() const { return m_polls; }

 private:
  size_t m_stopAt;
  mutable size_t m_polls = 0;
};

class Samples : public ::testing::Test {
 protected:
  Samples() : tiles(enginetest::AddressTile(enginetest::CityPoints())), strategy(tiles.Context()) {}

  template <class T>
  SetPtr Make(size_t token, size_t count) {
    T set(token, tiles.Context());
    idset::VectorWithErrors list;
    for (uint32_t id = 0; id < count; ++id)
      list.values.push_back(MakeIdValue(id, 0));
    return set.MakeCopy(list);
  }
  // What the set found, shared with the sets of equal content.
  static const search::FinalSet::Found* Found(const SetPtr& set) {
    return dynamic_cast<const search::FinalSet&>(*set).SharedFound().get();
  }
  std::vector<Sample> AllSamples(search::SamplesGenerator& g) {
    std::vector<Sample> out;
    for (auto& [sample, rank] : Drain(g))
      out.push_back(std::move(sample));
    return out;
  }

  enginetest::Tiles tiles;
  search::SearchAddr strategy;
};

TEST_F(Samples, MasksAndSkipChoices) {
  tiles.Context().GetTokenizer().Set("main ");
  const SetPtr street = Make<search::addr::StreetSet>(0, 3);
  const SetPtr place = Make<search::addr::PlaceSet>(0, 2);
  ListedSets one(strategy, {{street, place, Make<search::addr::HouseSet>(0, 0)}});
  search::SamplesGenerator g(one, tiles.Context());
  ASSERT_TRUE(g.PrepareSamples());
  EXPECT_EQ(AllSamples(g), (std::vector<Sample>{{street}, {place}}));

  tiles.Context().GetTokenizer().Set("main 12 ");
  const SetPtr house = Make<search::addr::HouseSet>(1, 2);
  ListedSets two(strategy, {{street, place}, {house}});
  search::SamplesGenerator g2(two, tiles.Context());
  ASSERT_TRUE(g2.PrepareSamples());
  ASSERT_EQ(g2.Candidates()[1].size(), 2u);  // the house number may be skipped
  Sample s;
  const std::vector<Sample> byMask = {{street, house}, {place, house}, {street}, {place}};
  for (uint32_t mask = 0; mask < 4; ++mask) {
    g2.GenerateSample(mask, s);
    EXPECT_EQ(s, byMask[mask]) << mask;
  }
  Drain(g2);
}

TEST_F(Samples, FiltersAndStopWordPrefixes) {
  // In "main 12 b", a house-number set of b stays after a matching 12 even without matches.
  tiles.Context().GetTokenizer().Set("main 12 b ");
  const SetPtr emptyHouse = Make<search::addr::HouseSet>(2, 0);
  const SetPtr emptyStreet = Make<search::addr::StreetSet>(2, 0);
  ListedSets lists(strategy, {{Make<search::addr::StreetSet>(0, 1)},
                              {Make<search::addr::HouseSet>(1, 1)},
                              {emptyStreet, emptyHouse}});
  search::SamplesGenerator g(lists, tiles.Context());
  ASSERT_TRUE(g.PrepareSamples());
  EXPECT_EQ(g.Candidates()[2], (std::vector<SetPtr>{emptyHouse}));
  Drain(g);

  // An unfinished prefix of a stop word may be skipped; after a delimiter it may not.
  for (const auto& [query, skip] :
       {std::pair<const char*, bool>{"main th", true}, {"main th ", false}}) {
    tiles.Context().GetTokenizer().Set(query);
    ListedSets l(strategy,
                 {{Make<search::addr::StreetSet>(0, 1)}, {Make<search::addr::StreetSet>(1, 1)}});
    search::SamplesGenerator gen(l, tiles.Context());
    ASSERT_TRUE(gen.PrepareSamples());
    EXPECT_EQ(gen.Candidates()[1].size(), skip ? 2u : 1u) << query;
    Drain(gen);
  }
  // A list left empty gets a skip choice, so there is always a mask.
  tiles.Context().GetTokenizer().Set("zzz ");
  ListedSets none(strategy, {{Make<search::addr::StreetSet>(0, 0)}});
  search::SamplesGenerator g3(none, tiles.Context());
  ASSERT_TRUE(g3.PrepareSamples());
  EXPECT_EQ(g3.Candidates()[0], std::vector<SetPtr>{nullptr});
  EXPECT_EQ(g3.SamplesCount(), 0u);  // the empty sample is rejected
}

TEST_F(Samples, RunRule) {
  tiles.Context().GetTokenizer().Set("a b c d ");
  auto of = [&](std::initializer_list<PredicateT> kinds) {
    Sample s;
    size_t token = 0;
    for (const PredicateT k : kinds) {
      SetPtr set = Make<search::addr::StreetSet>(token++, 1);
      set->predicate = k;
      s.push_back(set);
    }
    return s;
  };
  using P = PredicateT;
  EXPECT_TRUE(search::SamplesGenerator::KeepsRuns(of({P::Street, P::Street})));
  EXPECT_FALSE(search::SamplesGenerator::KeepsRuns(of({P::Street, P::Place, P::Street})));
  EXPECT_TRUE(search::SamplesGenerator::KeepsRuns(of({P::Place, P::Postcode, P::Place})));
  EXPECT_FALSE(search::SamplesGenerator::KeepsRuns(of({P::Postcode, P::Place, P::Postcode})));
  EXPECT_TRUE(search::SamplesGenerator::KeepsRuns(of({P::Street, P::House, P::House})));
  EXPECT_FALSE(search::SamplesGenerator::KeepsRuns(of({P::House, P::Street, P::House})));

  // Street tokens 0 and 2 with token 1 skipped form one run.
  tiles.Context().GetTokenizer().Set("main x street ");
  const SetPtr s0 = Make<search::addr::StreetSet>(0, 1);
  const SetPtr s2 = Make<search::addr::StreetSet>(2, 1);
  ListedSets lists(strategy, {{s0}, {Make<search::addr::PlaceSet>(1, 0)}, {s2}});
  search::SamplesGenerator g(lists, tiles.Context());
  ASSERT_TRUE(g.PrepareSamples());
  EXPECT_EQ(AllSamples(g), (std::vector<Sample>{{s0, s2}}));

  // Three house-number sets are too many; two are fine.
  tiles.Context().GetTokenizer().Set("1 2 3 ");
  ListedSets houses(strategy, {{Make<search::addr::HouseSet>(0, 1)},
                               {Make<search::addr::HouseSet>(1, 1)},
                               {Make<search::addr::HouseSet>(2, 1)}});
  search::SamplesGenerator gh(houses, tiles.Context());
  ASSERT_TRUE(gh.PrepareSamples());
  for (const Sample& sample : AllSamples(gh))
    EXPECT_LE(sample.size(), 2u);
  EXPECT_EQ(gh.SamplesCount(), 2u * 2 * 2 - 1 - 1);
}

// Random lists of up to seven tokens: repeated kinds, sets without matches,
// house-number runs, orders that break runs, and small counts so that costs
// often tie and the mask decides.
TEST_F(Samples, HandsOutWhatEveryMaskGives) {
  std::mt19937 random(20261214);
  const std::array<const char*, 7> words = {"ka", "ro", "vel", "ni", "sta", "ber", "lin"};
  const std::array<PredicateT, 7> kinds = {
      PredicateT::Street, PredicateT::Place, PredicateT::Postcode,      PredicateT::House,
      PredicateT::House,  PredicateT::Other, static_cast<PredicateT>(5)};
  size_t handed = 0;
  for (int round = 0; round < 300; ++round) {
    const size_t n = 1 + random() % words.size();
    std::string query;
    for (size_t i = 0; i < n; ++i)
      query += std::string(i + 1 == n && random() % 3 == 0 ? "th" : words[i]) + " ";
    if (random() % 2 == 0) query.pop_back();  // the last word unfinished
    tiles.Context().GetTokenizer().Set(query);
    std::vector<std::vector<SetPtr>> lists(n);
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = random() % 5; j > 0; --j) {
        SetPtr set = Make<search::addr::StreetSet>(i, random() % 4);
        set->predicate = kinds[random() % kinds.size()];
        lists[i].push_back(set);
      }
    }
    OrderSensitiveCosts listed(strategy, lists);
    search::SamplesGenerator g(listed, tiles.Context());
    ASSERT_TRUE(g.PrepareSamples());
    handed += Drain(g).size();
    ASSERT_FALSE(HasFailure()) << "round " << round << ", query \"" << query << '"';
  }
  EXPECT_GT(handed, 10000u);  // the rounds reach well beyond trivial lists
}

TEST_F(Samples, StopsAtEveryPollOfATerminateRequest) {
  tiles.Context().GetTokenizer().Set("main 12 berlin ");
  const std::vector<std::vector<SetPtr>> lists = {
      {Make<search::addr::StreetSet>(0, 2), Make<search::addr::PlaceSet>(0, 1)},
      {Make<search::addr::HouseSet>(1, 1), Make<search::addr::StreetSet>(1, 3)},
      {Make<search::addr::PlaceSet>(2, 2), Make<search::addr::PostcodeSet>(2, 1)}};
  StopsAtPoll never(strategy, lists, SIZE_MAX);
  search::SamplesGenerator whole(never, tiles.Context());
  ASSERT_TRUE(whole.PrepareSamples());
  ASSERT_GT(never.Polls(), 6u + 3 + 3);  // the masks are polled too, not only the lists
  for (size_t stopAt = 0; stopAt < never.Polls(); ++stopAt) {
    StopsAtPoll stopping(strategy, lists, stopAt);
    search::SamplesGenerator g(stopping, tiles.Context());
    EXPECT_FALSE(g.PrepareSamples()) << stopAt;
    EXPECT_LT(g.SamplesCount(), whole.SamplesCount()) << stopAt;
  }
}

TEST_F(Samples, RanksAndComplexities) {
  tiles.Context().GetTokenizer().Set("main berlin 12 ");
  ListedSets lists(strategy, {});
  search::SamplesGenerator g(lists, tiles.Context());
  const SetPtr street = Make<search::addr::StreetSet>(0, 4);
  const SetPtr place = Make<search::addr::PlaceSet>(1, 3);
  const SetPtr house = Make<search::addr::HouseSet>(0, 4);
  EXPECT_EQ(g.GetSampleRank({street, place}), (search::SamplesGenerator::Rank{5, -1}));
  EXPECT_EQ(g.GetSampleRank({street, house}), (search::SamplesGenerator::Rank{289, 0}));
  // A house-number token at or past the sample size counts as no house number.
  const SetPtr lateHouse = Make<search::addr::HouseSet>(2, 4);
  EXPECT_EQ(g.GetSampleRank({street, lateHouse}), (search::SamplesGenerator::Rank{17, -1}));
  EXPECT_EQ(g.GetSampleRank({place}), (search::SamplesGenerator::Rank{4, -1}));
  EXPECT_EQ(g.EstimateSampleComplexity({street}), 0u);
  EXPECT_EQ(g.EstimateSampleComplexity({place, street}), (150u + 4) * 10);
  EXPECT_EQ(g.EstimateSampleComplexity({street, house}), 8u);

  Sample s = {place, house, street};
  search::SamplesGenerator::ReorderBufferT buffer;
  g.ReorderSampleForIntersect(s, buffer);
  EXPECT_EQ(s, (Sample{street, house, place}));  // by intersect priority
}

// More keys than the cache holds, one query per key as keystrokes go, each
// finding streets of its own.
TEST_F(Samples, CacheKeepsTheMostRecentSets) {
  ListedSets lists(strategy, {});
  search::SamplesGenerator g(lists, tiles.Context(), search::SetCache(3));
  auto cached = [&](SetPtr set) {
    g.GetOrUpdateCache(set);
    return set;
  };
  auto street = [&](const std::string& typed) {
    tiles.Context().GetTokenizer().Set(typed);
    return std::make_shared<search::addr::StreetSet>(0, tiles.Context());
  };
  std::vector<SetPtr> first;
  for (const char* typed : {"m", "oak", "1st"}) {
    first.push_back(cached(street(typed)));
    ASSERT_TRUE(first.back()->loaded && first.back()->NeedToProcess()) << typed;
  }
  EXPECT_EQ(Found(cached(street("m"))), Found(first[0]));  // moved to the front
  // One key more evicts the least recent set, that of "oak".
  cached(street("mainz"));
  EXPECT_NE(Found(cached(street("oak"))), Found(first[1]));
  EXPECT_EQ(Found(cached(street("m"))), Found(first[0]));
  // The address-by-street set of a token never shares the street set's entry.
  tiles.Context().GetTokenizer().Set("m");
  SetPtr pretender = strategy.AddressByStreet(0);
  g.GetOrUpdateCache(pretender);
  EXPECT_NE(Found(pretender), Found(first[0]));
  EXPECT_EQ(dynamic_cast<search::FinalSet&>(*pretender).GetResultType(), search::Type::Poi);
}

// A set found empty takes no entry in a cache of one set: asked for twice,
// the set made comes back loaded and empty, and the set kept stays.
TEST_F(Samples, EmptySetsAreKnownWithoutAnEntry) {
  ListedSets lists(strategy, {});
  search::SamplesGenerator g(lists, tiles.Context(), search::SetCache(1));
  tiles.Context().GetTokenizer().Set("main ");
  SetPtr kept = std::make_shared<search::addr::StreetSet>(0, tiles.Context());
  g.GetOrUpdateCache(kept);
  ASSERT_TRUE(kept->NeedToProcess());
  const size_t bytes = g.CachedBytes();
  for (int round = 0; round < 2; ++round) {
    tiles.Context().GetTokenizer().Set("zzzq ");
    SetPtr empty = std::make_shared<search::addr::StreetSet>(0, tiles.Context());
    const search::SearchSet* made = empty.get();
    g.GetOrUpdateCache(empty);
    EXPECT_EQ(empty.get(), made);
    EXPECT_TRUE(empty->loaded);
    EXPECT_FALSE(empty->NeedToProcess());
  }
  EXPECT_EQ(g.CachedBytes(), bytes);
  tiles.Context().GetTokenizer().Set("main ");
  SetPtr again = std::make_shared<search::addr::StreetSet>(0, tiles.Context());
  g.GetOrUpdateCache(again);
  EXPECT_EQ(Found(again), Found(kept));
}

// A token repeated in a query, and the same token in the next query at
// another position, share what the first found; each keeps its own position.
TEST_F(Samples, RepeatedTokensShareWhatTheyFound) {
  search::SamplesGenerator g(strategy, tiles.Context());
  tiles.Context().GetTokenizer().Set("main main ");
  ASSERT_TRUE(g.PrepareSamples());
  const auto first = g.Candidates();
  ASSERT_FALSE(first[0].empty());
  ASSERT_FALSE(first[1].empty());
  EXPECT_NE(first[0][0], first[1][0]);
  EXPECT_EQ(Found(first[0][0]), Found(first[1][0]));
  EXPECT_EQ(first[0][0]->tokenIndex, 0u);
  EXPECT_EQ(first[1][0]->tokenIndex, 1u);
  g.ReleaseQuery();
  tiles.Context().GetTokenizer().Set("berlin main ");
  ASSERT_TRUE(g.PrepareSamples());
  const auto& next = g.Candidates();
  ASSERT_EQ(next.size(), 2u);
  const auto street = std::find_if(next[1].begin(), next[1].end(),
                                   [&](const SetPtr& s) { return Found(s) == Found(first[0][0]); });
  ASSERT_NE(street, next[1].end());
  EXPECT_EQ((*street)->tokenIndex, 1u);
  EXPECT_EQ(first[0][0]->tokenIndex, 0u);
}

// The join of a run of one kind's sets outlives its query under a key of its
// own: the same tokens typed again find it, other tokens or the same words
// in another order do not, a join found empty is known so, and runs of house
// numbers (joined into a set of their own) are not kept.
TEST_F(Samples, JoinsOfRunsOutliveTheirQuery) {
  search::SamplesGenerator g(strategy, tiles.Context());
  auto run = [&](const char* query, auto make) {
    tiles.Context().GetTokenizer().Set(query);
    return std::vector<SetPtr>{make(0), make(1)};
  };
  auto streets = [&](size_t token) { return Make<search::addr::StreetSet>(token, 2); };
  auto houses = [&](size_t token) { return Make<search::addr::HouseSet>(token, 2); };
  const SetPtr joined = Make<search::addr::StreetSet>(0, 1);
  EXPECT_FALSE(g.FindJoin(run("main street ", streets)));
  EXPECT_EQ(g.KeepJoin(run("main street ", streets), joined), joined);
  const auto found = g.FindJoin(run("main street 12", streets));
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(Found(*found), Found(joined));
  EXPECT_EQ((*found)->tokenIndex, 0u);
  EXPECT_FALSE(g.FindJoin(run("street main ", streets)));
  EXPECT_FALSE(g.FindJoin(run("main stree", streets)));
  EXPECT_FALSE(g.FindJoin(run("main street", streets)));  // unfinished
  g.KeepJoin(run("oak main ", streets), nullptr);
  EXPECT_EQ(g.FindJoin(run("oak main ", streets)), SetPtr{});
  g.KeepJoin(run("12 14 ", houses), joined);
  EXPECT_FALSE(g.FindJoin(run("12 14 ", houses)));
  // The token sets keep their own keys.
  tiles.Context().GetTokenizer().Set("main ");
  SetPtr main = std::make_shared<search::addr::StreetSet>(0, tiles.Context());
  g.GetOrUpdateCache(main);
  EXPECT_NE(Found(main), Found(joined));
}

// "oak" and "road" find the same street, whose set the cache keeps once; in
// one query each token still has its own, at its own position, typed first
// or found in the cache.
TEST_F(Samples, TokensOfEqualSetsKeepTheirOwn) {
  search::SamplesGenerator g(strategy, tiles.Context());
  for (const char* query : {"oak road ", "road oak "}) {
    tiles.Context().GetTokenizer().Set(query);
    ASSERT_TRUE(g.PrepareSamples());
    const auto& c = g.Candidates();
    ASSERT_EQ(c.size(), 2u);
    const auto& a = dynamic_cast<const search::FinalSet&>(*c[0][0]);
    const auto& b = dynamic_cast<const search::FinalSet&>(*c[1][0]);
    EXPECT_EQ(a.SharedFound(), b.SharedFound()) << query;
    EXPECT_NE(&a, &b) << query;
    EXPECT_EQ(a.tokenIndex, 0u);
    EXPECT_EQ(b.tokenIndex, 1u);
    g.ReleaseQuery();
  }
}

}  // namespace
