// One result of an online answer as the parsers read it, before it becomes a
// SearchResult: names and address parts are kept per language in lists
// parallel to `languages`, so members can be filled in any order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "lumora/model/enums.hpp"
#include "lumora/model/geometry.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search {

struct FinalResult {
  struct Address {
    struct ContextEntry {
      std::string layer;               // "place", "postcode.456", ...
      std::vector<std::string> names;  // parallel to FinalResult::languages
      bool operator==(const ContextEntry&) const = default;
    };
    std::string houseNumber;           // one for all languages
    std::vector<std::string> streets;  // parallel to FinalResult::languages
    std::string fullAddress;
    std::vector<ContextEntry> context;
    bool operator==(const Address&) const = default;
  };

  std::string id;
  std::string internalId;
  std::vector<std::string> names;
  std::vector<std::string> languages;  // "def" is the language of unsuffixed names
  std::vector<std::string> categories;
  std::string icon;
  std::vector<ResultType> types;
  std::optional<Point> center;
  std::optional<ResultAccuracy> accuracy;
  std::vector<RoutablePoint> routablePoints;
  Address address;
  std::string layer;
  int32_t userRecordPriority = 0;
  std::optional<SuggestAction> action;
  std::string descrAddress;
  std::string matchingName;
  std::optional<double> distance;
  std::optional<double> eta;
  std::optional<ResultMetadata> metadata;
  std::optional<std::unordered_map<std::string, std::string>> externalIDs;

  // Room made for per-language lists when their first entry comes.
  static constexpr size_t kLanguagesAhead = 8;

  // Index in `languages` of the language that `key` names: "def" when the key
  // is the prefix itself, else what follows the prefix and one separator.
  // A new language is appended to `languages` only, so each is there once:
  // `likely`, the position to try first, changes only the speed (lists
  // filled in language order pass their next position).
  uint32_t getLanguage(std::string_view key, std::string_view prefix, size_t likely = 0);
  // Position of "def"; 0 when absent but languages exist; -1 without languages.
  int32_t getDefLangIndex() const;

  void setName(std::string name);
  // The name in a language; the first name stands in for a missing one.
  std::string getName(int32_t index) const;

  SearchAddress getAddress(int32_t index) const;
  void setAddress(const SearchAddress& address);

  bool operator==(const FinalResult&) const = default;
};

}  // namespace lumora::search
