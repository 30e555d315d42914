/*
 * Parses a JSON settings text into one Settings record per language code, and builds handles that
 * pick some languages' records in a chosen order. The holder's constructor makes an entry per
 * top-level code and fills it through one helper per known key; each helper skips values of the
 * wrong JSON type. Words become normalized UTF-32, except street_equals pairs, which stay raw
 * UTF-8.
 */
#include "lumora/offline/engine/language/settings.hpp"

#include <rapidjson/document.h>

#include <algorithm>

#include "lumora/offline/engine/language/builtin_config.hpp"
#include "lumora/text/search_key.hpp"
#include "lumora/text/utf.hpp"

namespace search {

namespace {

using Value = rapidjson::Value;

// Reads by stored length rather than up to a NUL, then normalizes, so lookups in these tables need
// keys normalized the same way.
std::u32string Normalized(const Value& text) {
  return strings::NormalizeAndSimplify(
      strings::toUtf32(std::string_view(text.GetString(), text.GetStringLength())));
}

std::string Raw(const Value& text) {
  return std::string(text.GetString(), text.GetStringLength());
}

// The member's object or array when it has that type and entries, else null.
const Value* Find(const Value& object, const char* key, bool wantArray) {
  const auto it = object.FindMember(key);
  if (it == object.MemberEnd()) return nullptr;
  const Value& v = it->value;
  // An empty array or object counts as missing, so its helper never runs on it.
  if (wantArray) return v.IsArray() && !v.Empty() ? &v : nullptr;
  return v.IsObject() && v.MemberCount() > 0 ? &v : nullptr;
}

// The canonical word's record has an empty base, and each string abbreviation points back to it.
// The counter runs on across groups and languages: in the built-in text street gets 0, st 1,
// avenue 2, ave 3.
void AddStreetSynonyms(const Value& groups, Settings& s, int32_t& counter) {
  for (const auto& group : groups.GetObject()) {
    const std::u32string canonical = Normalized(group.name);
    s.streetSynonyms.emplace(canonical, std::u32string(), counter++);
    if (!group.value.IsArray()) continue;
    for (const Value& abbreviation : group.value.GetArray()) {
      if (!abbreviation.IsString()) continue;
      // A word already present keeps its earlier record; the number is used up all the same.
      s.streetSynonyms.emplace(Normalized(abbreviation), canonical, counter++);
    }
  }
}

void AddStopWords(const Value& words, Settings& s) {
  for (const Value& word : words.GetArray()) {
    if (!word.IsString()) continue;
    std::u32string w = Normalized(word);
    // The longest stop word, in code points, lets the stop-word tests skip a language whose words
    // are all shorter than the text.
    s.maxStopWordLength = std::max<uint64_t>(s.maxStopWordLength, w.size());
    s.stopWords.insert(std::move(w));
  }
}

void AddList(const Value& words, std::vector<std::u32string>& out) {
  for (const Value& word : words.GetArray())
    if (word.IsString()) out.push_back(Normalized(word));
}

// A later key that normalizes to an earlier one overwrites its value.
void AddMap(const Value& pairs, std::map<std::u32string, std::u32string>& out) {
  for (const auto& pair : pairs.GetObject())
    if (pair.value.IsString()) out[Normalized(pair.name)] = Normalized(pair.value);
}

// Neither side is normalized, so straße and strasse stay two pairs.
void AddStreetEquals(const Value& pairs, Settings& s) {
  for (const auto& pair : pairs.GetObject())
    if (pair.value.IsString()) s.streetEquals.emplace_back(Raw(pair.name), Raw(pair.value));
}

}  // namespace

SettingsHolder::SettingsHolder(const char* text) {
  rapidjson::Document doc;
  doc.Parse(text);
  if (doc.HasParseError() || !doc.IsObject()) return;
  int32_t counter = 0;
  const Value& root = doc;
  for (const auto& member : root.GetObject()) {
    std::string code = Raw(member.name);
    // A code seen twice reuses its first entry and adds to it. languages lists each code once, in
    // first-seen order, even when its value is not an object and the entry stays empty.
    auto [it, inserted] = settings.try_emplace(code);
    if (inserted) languages.push_back(std::move(code));
    if (!member.value.IsObject()) continue;
    const Value& lang = member.value;
    Settings& s = it->second;
    if (const Value* v = Find(lang, "street_synonyms", false)) AddStreetSynonyms(*v, s, counter);
    if (const Value* v = Find(lang, "stopwords", true)) AddStopWords(*v, s);
    if (const Value* v = Find(lang, "directions", true)) AddList(*v, s.directions);
    if (const Value* v = Find(lang, "direction_aliases", false)) AddMap(*v, s.directionAliases);
    if (const Value* v = Find(lang, "ordinal_numerals", false)) AddMap(*v, s.ordinalNumerals);
    if (const Value* v = Find(lang, "ordinal_suffixes", true)) AddList(*v, s.ordinalSuffixes);
    if (const Value* v = Find(lang, "street_equals", false)) AddStreetEquals(*v, s);
  }
}

// Stores pointers into the holder's map, so the holder must outlive the handle; a code listed
// twice is consulted twice.
SettingsHandle::SettingsHandle(const SettingsHolder& holder,
                               const std::vector<std::string>& languages) {
  for (const std::string& code : languages) {
    const auto it = holder.settings.find(code);
    if (it != holder.settings.end()) m_settings.push_back(&it->second);
  }
}

const SettingsHolder& GetBuiltinSettings() {
  // A constructor that throws leaves the static unset, so the next call tries again.
  static const SettingsHolder holder(GetBuiltinConfig());
  return holder;
}

}  // namespace search
