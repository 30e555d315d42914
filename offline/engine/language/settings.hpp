// Per-language query settings: street types with their abbreviations,
// direction aliases, stop words and ordinals, parsed from a JSON text, and the
// handle that lists the languages one index file's searches consult.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace search {

struct Settings {
  struct StreetSynonym {
    StreetSynonym(std::u32string word, std::u32string base, int32_t index)
        : word(std::move(word)), base(std::move(base)), index(index) {}

    std::u32string word;
    // The canonical word of an abbreviation; empty in the canonical word's own record.
    std::u32string base;
    // Running number over the whole text; a lower number is a stronger street type.
    int32_t index;
  };

  // Records are identified by their word alone.
  struct ByWord {
    using is_transparent = void;
    bool operator()(const StreetSynonym& a, const StreetSynonym& b) const {
      return a.word < b.word;
    }
    bool operator()(const StreetSynonym& a, std::u32string_view b) const { return a.word < b; }
    bool operator()(std::u32string_view a, const StreetSynonym& b) const { return a < b.word; }
  };

  Settings() = default;
  Settings(Settings&&) = default;
  Settings& operator=(Settings&&) = default;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  std::set<StreetSynonym, ByWord> streetSynonyms;
  std::map<std::u32string, std::u32string> directionAliases;
  std::set<std::u32string> stopWords;
  uint64_t maxStopWordLength = 0;
  std::map<std::u32string, std::u32string> ordinalNumerals;
  // Entry d is the suffix of a number ending in digit d.
  std::vector<std::u32string> ordinalSuffixes;
  std::vector<std::u32string> directions;
  // Raw UTF-8 pairs, as written; nothing reads them.
  std::vector<std::pair<std::string, std::string>> streetEquals;
};

class SettingsHandle;

class SettingsHolder {
 public:
  using Handle = SettingsHandle;

  // Parses the NUL-terminated text. Text that is not JSON gives no languages;
  // values of unexpected JSON types are skipped. Invalid UTF-8 inside a value
  // raises std::range_error.
  explicit SettingsHolder(const char* text);
  SettingsHolder(const SettingsHolder&) = delete;
  SettingsHolder& operator=(const SettingsHolder&) = delete;

  std::vector<std::string> languages;
  std::map<std::string, Settings> settings;
};

// Read-only references to the settings of a list of languages, in list order.
class SettingsHandle {
 public:
  SettingsHandle() = default;
  // A code the holder does not know is left out.
  SettingsHandle(const SettingsHolder& holder, const std::vector<std::string>& languages);

  auto begin() const { return m_settings.begin(); }
  auto end() const { return m_settings.end(); }
  size_t size() const { return m_settings.size(); }

 private:
  std::vector<const Settings*> m_settings;
};

// The process-wide holder of the built-in text, built on first use.
const SettingsHolder& GetBuiltinSettings();

}  // namespace search
