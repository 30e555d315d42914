#include "lumora/core/results/final_result.hpp"

#include <algorithm>

#include "lumora/text/affixes.hpp"
#include "lumora/text/valid_utf8.hpp"

namespace lumora::search {
namespace {

constexpr std::string_view kDefaultLanguage = "def";

// Byte equality written out: languages are a few bytes long, shorter than
// the call that a library comparison makes.
bool sameText(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < b.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Position of `language` in `languages`, or their count.
size_t positionOf(const std::vector<std::string>& languages, std::string_view language) {
  size_t i = 0;
  while (i < languages.size() && !sameText(languages[i], language))
    ++i;
  return i;
}

// The entry at `index`, the first entry when that one is empty, or the empty
// text when the index lies outside the list.
std::string textInLanguage(const std::vector<std::string>& texts, int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= texts.size()) return {};
  const std::string& text = texts[static_cast<size_t>(index)];
  return text.empty() ? texts.front() : text;
}

// The address field that a context layer fills, or null for layers that are
// not address parts.
std::optional<std::string> SearchAddress::*fieldOfLayer(std::string_view layer) {
  using strings::startsWith;
  if (startsWith(layer, "neighborhood") || layer == "suburb") return &SearchAddress::neighborhood;
  if (startsWith(layer, "locality") || layer == "city_district") return &SearchAddress::locality;
  if (startsWith(layer, "postcode")) return &SearchAddress::postcode;
  if (startsWith(layer, "place") || layer == "city") return &SearchAddress::place;
  if (startsWith(layer, "district") || layer == "state_district") return &SearchAddress::district;
  if (startsWith(layer, "region") || layer == "state") return &SearchAddress::region;
  if (startsWith(layer, "country")) return &SearchAddress::country;
  return nullptr;
}

}  // namespace

uint32_t FinalResult::getLanguage(std::string_view key, std::string_view prefix, size_t likely) {
  // The separator is skipped as one byte, which may cut a multi-byte
  // character: the language is repaired like any text read from an answer.
  // Known languages are valid UTF-8, so one equal to the key as it stands
  // needs no repair and is found without a copy.
  const std::string_view raw = key.size() == prefix.size()
                                   ? kDefaultLanguage
                                   : key.substr(std::min(key.size(), prefix.size() + 1));
  if (likely < languages.size() && sameText(languages[likely], raw))
    return static_cast<uint32_t>(likely);
  if (const size_t found = positionOf(languages, raw); found < languages.size())
    return static_cast<uint32_t>(found);
  std::string language = strings::validUtf8(raw);
  if (const size_t found = language == raw ? languages.size() : positionOf(languages, language);
      found < languages.size())
    return static_cast<uint32_t>(found);
  // Answers name a few languages per result: room for them at once.
  if (languages.empty()) languages.reserve(kLanguagesAhead);
  languages.push_back(std::move(language));
  return static_cast<uint32_t>(languages.size() - 1);
}

int32_t FinalResult::getDefLangIndex() const {
  if (languages.empty()) return -1;
  const auto found = std::find(languages.begin(), languages.end(), kDefaultLanguage);
  return found == languages.end() ? 0 : static_cast<int32_t>(found - languages.begin());
}

void FinalResult::setName(std::string name) {
  if (languages.empty()) {
    names.push_back(std::move(name));
    languages.emplace_back(kDefaultLanguage);
    address.streets.emplace_back();
    return;
  }
  if (names.empty()) names.resize(languages.size());
  std::fill(names.begin(), names.end(), std::string());
  names.front() = std::move(name);
}

std::string FinalResult::getName(int32_t index) const {
  return textInLanguage(names, index);
}

SearchAddress FinalResult::getAddress(int32_t index) const {
  SearchAddress result;
  if (!address.houseNumber.empty()) result.houseNumber = address.houseNumber;
  if (!address.streets.empty()) result.street = textInLanguage(address.streets, index);
  for (const auto& entry : address.context) {
    if (const auto field = fieldOfLayer(entry.layer)) {
      result.*field = textInLanguage(entry.names, index);
    }
  }
  return result;
}

void FinalResult::setAddress(const SearchAddress& value) {
  if (value.houseNumber) address.houseNumber = *value.houseNumber;
  if (value.street) {
    if (address.streets.empty()) address.streets.emplace_back();
    address.streets.front() = *value.street;
  }
  const std::pair<std::optional<std::string> SearchAddress::*, const char*> parts[] = {
      {&SearchAddress::neighborhood, "neighborhood"}, {&SearchAddress::locality, "locality"},
      {&SearchAddress::postcode, "postcode"},         {&SearchAddress::place, "place"},
      {&SearchAddress::district, "district"},         {&SearchAddress::region, "region"},
      {&SearchAddress::country, "country"},
  };
  for (const auto& [field, layerName] : parts) {
    if (const auto& text = value.*field) {
      address.context.push_back({layerName, {*text}});
    }
  }
}

}  // namespace lumora::search
