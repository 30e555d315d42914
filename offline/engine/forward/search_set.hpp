// Candidate sets of one query token under one reading of it, each candidate
// with the corrections its match needed; the base classes of every set kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "offline/engine/context/id_set.hpp"
#include "offline/engine/context/search_context.hpp"
#include "offline/engine/forward/predicate.hpp"

namespace search {

class SearchSet {
 public:
  // The identity of a set in the samples' cache. Besides the token, kind tag
  // and completeness it names the result kind and whether the set stands in
  // for another kind, so that different kinds never share an entry. The join
  // of a run of sets has a key of its own, which says how many it joins.
  struct Key {
    std::u32string token;
    uint8_t predicate = 0;
    bool complete = false;
    uint8_t resultType = 0;
    bool pretender = false;
    uint8_t joined = 0;
    friend bool operator<(const Key& a, const Key& b) {
      return std::tie(a.token, a.predicate, a.complete, a.resultType, a.pretender, a.joined) <
             std::tie(b.token, b.predicate, b.complete, b.resultType, b.pretender, b.joined);
    }
    friend bool operator==(const Key&, const Key&) = default;
  };

  SearchSet(size_t tokenIndex, const SearchContext& context)
      : tokenIndex(tokenIndex), context(context) {}
  virtual ~SearchSet() = default;
  SearchSet(const SearchSet&) = delete;
  SearchSet& operator=(const SearchSet&) = delete;

  virtual bool NeedToProcess() const { return true; }
  virtual void Load() = 0;
  virtual uint64_t EstimateComplexity() = 0;
  virtual std::string DebugPrint() const { return {}; }
  virtual Key GetCacheKey() const { return {GetToken(), GetPredicateId(), IsToken(), 0, false}; }
  // Heap bytes the set holds (its candidates and what it keeps to load them).
  virtual size_t HeldBytes() const { return 0; }

  uint8_t GetPredicateId() const { return static_cast<uint8_t>(predicate); }
  // The token in the context's tokenizer; empty for an index the query does not have.
  const std::u32string& GetToken() const;
  // False for the unfinished last token of a query.
  bool IsToken() const;

  size_t tokenIndex;
  const SearchContext& context;
  bool loaded = false;
  PredicateT predicate = PredicateT::Other;
};

// The cached set takes the place of the destination and serves its token position.
void AssignFromCache(SetPtr& destination, SetPtr& source);

class FinalSet : public SearchSet {
 public:
  using SearchSet::SearchSet;

  bool NeedToProcess() const override { return !ids.empty(); }
  uint64_t EstimateComplexity() override {
    Load();
    return ids.size();
  }
  // A new, loaded set of this kind for the same token holding the values (taken over).
  virtual std::shared_ptr<FinalSet> MakeCopy(idset::VectorWithErrors& values) const = 0;
  virtual Type GetResultType() const = 0;
  size_t HeldBytes() const override { return ids.values.capacity() * sizeof(idset::IdValue); }

  idset::VectorWithErrors ids;

 protected:
  // Gives `copy` the values (taken over, leaving them empty) as its loaded ids.
  template <typename Set>
  static std::shared_ptr<FinalSet> Loaded(std::shared_ptr<Set> copy,
                                          idset::VectorWithErrors& values) {
    copy->ids.values = std::move(values.values);
    copy->ids.sorted = true;
    copy->loaded = true;
    values.values.clear();
    values.sorted = true;
    return copy;
  }
};

class WithPlacesSet : public FinalSet {
 public:
  struct CombinedValue {
    idset::IdValue id;
    idset::IdValue place;
  };

  using FinalSet::FinalSet;

  // A copy holding the candidates with, in parallel, the places they lie in.
  std::shared_ptr<FinalSet> MakeCopyEx(std::vector<CombinedValue>& combined) const;
  size_t HeldBytes() const override {
    return FinalSet::HeldBytes() + places.values.capacity() * sizeof(idset::IdValue);
  }

  // Parallel to ids when the set came from intersecting with places; else empty.
  idset::VectorWithErrors places;
};

}  // namespace search
