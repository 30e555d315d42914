// Candidate sets of one query token under one reading of it, each candidate
// with the corrections its match needed; the base classes of every set kind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "lumora/offline/engine/context/id_set.hpp"
#include "lumora/offline/engine/context/search_context.hpp"
#include "lumora/offline/engine/forward/predicate.hpp"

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

  // The query position the set serves: each token of a query has a set of its
  // own, which may share what it found with other tokens' sets (see FinalSet).
  const size_t tokenIndex;
  const SearchContext& context;
  bool loaded = false;
  PredicateT predicate = PredicateT::Other;
};

// A set that holds candidates. What it found is kept apart from the set, read
// only: a set of the cache lends it to the sets of later tokens with the same
// key, each of which stays a handle of its own query and token.
class FinalSet : public SearchSet {
 public:
  // What a set found: its candidates and, for a set from intersecting with
  // places, the places they lie in, in parallel (else empty).
  struct Found {
    idset::VectorWithErrors ids;
    idset::VectorWithErrors places;
  };

  using SearchSet::SearchSet;

  bool NeedToProcess() const override { return !Ids().empty(); }
  uint64_t EstimateComplexity() override {
    Load();
    return Ids().size();
  }
  virtual Type GetResultType() const = 0;
  size_t HeldBytes() const override {
    return m_found ? (m_found->ids.values.capacity() + m_found->places.values.capacity()) *
                         sizeof(idset::IdValue)
                   : 0;
  }

  const idset::VectorWithErrors& Ids() const { return m_found ? m_found->ids : kNothing.ids; }
  const idset::VectorWithErrors& Places() const {
    return m_found ? m_found->places : kNothing.places;
  }
  // What the set found, shared: its identity names the content in caches.
  const std::shared_ptr<const Found>& SharedFound() const { return m_found; }

  // A new, unloaded set of this kind for the token.
  virtual std::shared_ptr<FinalSet> MakeFor(size_t token) const = 0;
  // A new, loaded set of this kind for the same token holding the values
  // (taken over, leaving them empty) and, in parallel, their places.
  std::shared_ptr<FinalSet> MakeCopy(idset::VectorWithErrors& values,
                                     idset::VectorWithErrors places = {}) const;
  // This set loaded with what `kept`, a set of the same kind, found.
  void ShareFound(const FinalSet& kept);

 protected:
  // Loaded with the normalized values (taken over).
  void Keep(idset::VectorWithErrors ids, idset::VectorWithErrors places = {});

 private:
  static const Found kNothing;
  std::shared_ptr<const Found> m_found;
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
};

}  // namespace search
