// What every search of one tile reads of it: objects by kind, their positions,
// names and places. Boundary tiles and address tiles implement it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/offline/engine/context/search_result.hpp"
#include "lumora/offline/engine/language/settings.hpp"
#include "lumora/offline/engine/language/tokenizer.hpp"
#include "lumora/offline/storage/geo/point_rect.hpp"

namespace search {

class SearchContext {
 public:
  struct RetrieveInfo {
    kvist::Point center;
    kvist::Point entrance;
    uint8_t flags = 0;  // bit 0: center set, bit 1: entrance set
  };
  using IdFn = std::function<void(uint32_t)>;
  using RangeFn = std::function<void(std::pair<uint32_t, uint32_t>)>;
  // (kind bits, name) of the places above a hit, nearest first.
  using Parents = std::vector<std::pair<uint8_t, std::string>>;

  virtual ~SearchContext() = default;

  virtual void ForEach(Type type, const kvist::Rect& rect, IdFn&& fn) const = 0;
  virtual void ForEachRange(Type type, const kvist::Rect& rect, RangeFn&& fn) const = 0;
  virtual kvist::Point GetCenter(Type type, uint32_t id) const = 0;
  virtual std::string GetName(Type type, uint32_t id) const = 0;
  virtual uint32_t GetPlace(Type type, uint32_t id) const = 0;
  virtual uint32_t GetRank(Type type, uint32_t id) const = 0;
  virtual std::string GetPoiHN(uint32_t id, const std::u32string* token) const = 0;
  virtual uint32_t GetPoiStreet(uint32_t id) const = 0;
  virtual std::vector<kvist::Point> GetStreetGeometry(uint32_t id) const = 0;
  virtual uint32_t GetPlaceRegion(uint32_t id) const = 0;
  virtual Parents GetParents(Type type, const SearchResult::Item& item) const = 0;
  virtual bool GetRetrieveInfo(Type type, uint32_t id, RetrieveInfo& info) const = 0;

  const SettingsHandle& GetSettings() const { return m_settings; }
  // The query tokenizer: the driver fills it for each query, the sets read it.
  Tokenizer& GetTokenizer() { return m_tokenizer; }
  const Tokenizer& GetTokenizer() const { return m_tokenizer; }

 protected:
  explicit SearchContext(const SettingsHandle& settings)
      : m_settings(settings), m_tokenizer(settings) {}
  // A context of no languages, for contexts that are never searched by text.
  SearchContext() : SearchContext(SettingsHandle()) {}

 private:
  SettingsHandle m_settings;
  Tokenizer m_tokenizer;
};

}  // namespace search
