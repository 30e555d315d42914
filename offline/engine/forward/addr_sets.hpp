// The four sets of an address tile's query token: streets, places, postcodes
// and house numbers, and the street set that reports address points.
#pragma once

#include <memory>
#include <string>

#include "lumora/offline/engine/context/search_context_addr.hpp"
#include "lumora/offline/engine/forward/pretender_set.hpp"
#include "lumora/offline/engine/forward/search_set.hpp"
#include "lumora/offline/engine/language/street_keys.hpp"

namespace search::addr {

// Appends every id of a lookup to the list with the lookup's corrections.
struct LookupInto {
  idset::VectorWithErrors& out;
  void operator()(const std::vector<uint32_t>& ids, uint8_t errors) const {
    for (const uint32_t id : ids)
      out.values.push_back(idset::MakeIdValue(id, errors));
    out.sorted = false;
  }
};

template <class T>
class BaseSetT : public WithPlacesSet {
 public:
  using ContextType = SearchContextAddr;

  BaseSetT(size_t tokenIndex, const SearchContextAddr& context)
      : WithPlacesSet(tokenIndex, context), addrContext(context) {}

  std::string DebugPrint() const override {
    return "Size = " + std::to_string(Ids().size()) + "\n";
  }
  std::shared_ptr<FinalSet> MakeFor(size_t token) const override {
    return std::make_shared<T>(token, addrContext);
  }
  const SearchContextAddr& Ctx() const { return addrContext; }

 protected:
  const SearchContextAddr& addrContext;
};

class StreetSet : public BaseSetT<StreetSet> {
 public:
  StreetSet(size_t tokenIndex, const SearchContextAddr& context);
  void Load() override;
  Type GetResultType() const override { return Type::Street; }
};

class PlaceSet : public BaseSetT<PlaceSet> {
 public:
  PlaceSet(size_t tokenIndex, const SearchContextAddr& context);
  void Load() override;
  Type GetResultType() const override { return Type::Place; }
};

class PostcodeSet : public BaseSetT<PostcodeSet> {
 public:
  PostcodeSet(size_t tokenIndex, const SearchContextAddr& context);
  void Load() override;
  Type GetResultType() const override { return Type::Street; }
};

class HouseSet : public BaseSetT<HouseSet> {
 public:
  HouseSet(size_t tokenIndex, const SearchContextAddr& context);
  // The set of a house number that two tokens make read as one: it loads and
  // is cached as the set of a token of that text.
  HouseSet(size_t tokenIndex, const SearchContextAddr& context, std::u32string text);
  void Load() override;
  // Looks the key up as a prefix and without the exact-digits rule.
  void LoadImpl(const std::u32string& key);
  Type GetResultType() const override { return Type::Poi; }
  // A number typed unfinished and the same number later in a query share one set.
  Key GetCacheKey() const override {
    Key key = SearchSet::GetCacheKey();
    key.complete = false;
    if (!joined.empty()) key.token = joined;
    return key;
  }

  std::u32string joined;
};

}  // namespace search::addr
