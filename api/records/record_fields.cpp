/*
 * Implements the helpers that favorite and history records share: comparisons and hashes of
 * optional word sets and text lists, a medium address description, an indented text dump of a
 * stored property-list value, and the id encoder. Set equality and set hashing both go through
 * canonicalSorted. As a result, two sets that compare equal also hash alike, whatever order they
 * iterate in.
 */
#include "lumora/api/records/record_fields.hpp"

#include <algorithm>

#include "lumora/api/values/text_equivalence.hpp"
#include "lumora/platform/host/utf8_validation.hpp"

namespace LumoraSearch {
namespace {

// Maps each text to its canonical form, then sorts and drops duplicates. Two distinct texts that
// share one canonical form therefore count as a single entry, and the result does not depend on
// the set's iteration order.
std::vector<std::string> canonicalSorted(const TextSet& texts) {
  std::vector<std::string> forms;
  forms.reserve(texts.size());
  for (const auto& text : texts)
    forms.push_back(canonicalText(text));
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

std::string scalarText(const lumora::host::PropertyListValue& value) {
  using Kind = lumora::host::PropertyListValue::Kind;
  switch (value.kind()) {
    case Kind::Boolean:
      return *value.get<bool>() ? "true" : "false";
    case Kind::Integer:
      return std::to_string(*value.get<int64_t>());
    case Kind::Real:
      return std::to_string(*value.get<double>());
    case Kind::String:
      // Strings are quoted so that a string like "1" stays distinguishable from the integer 1 in
      // the dump.
      return "\"" + *value.get<std::string>() + "\"";
    case Kind::Date:
      return std::to_string(value.get<lumora::host::Date>()->secondsSince1970());
    case Kind::Data:
      // Binary data shows only its byte count, never its contents.
      return std::to_string(value.get<lumora::host::PropertyListData>()->size()) + " bytes";
    default:
      return {};
  }
}

void dumpInto(std::string& out, const lumora::host::PropertyListValue& value, int depth) {
  // Two spaces per level, so depth 2 gives four spaces.
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const auto line = [&](const std::string& label, const lumora::host::PropertyListValue& child) {
    const bool nested = child.get<lumora::host::PropertyListArray>() ||
                        child.get<lumora::host::PropertyListDictionary>();
    // A nested child gets its label alone, and its contents follow one level deeper. For example,
    // a dictionary {a: 1, b: [true]} gives "a: 1", "b:", "  [0]: true".
    out += indent + label + ":" + (nested ? "" : " " + scalarText(child)) + "\n";
    if (nested) dumpInto(out, child, depth + 1);
  };
  if (const auto* dictionary = value.get<lumora::host::PropertyListDictionary>()) {
    for (const auto& [key, child] : dictionary->entries())
      line(key, child);
  } else if (const auto* array = value.get<lumora::host::PropertyListArray>()) {
    for (size_t i = 0; i < array->size(); ++i)
      line("[" + std::to_string(i) + "]", (*array)[i]);
  } else {
    out += indent + scalarText(value) + "\n";
  }
}

}  // namespace

OptionalText mediumDescription(const std::optional<Address>& address) {
  if (!address) return std::nullopt;
  return address->formattedAddress(Address::medium);
}

bool textSetEqual(const std::optional<TextSet>& a, const std::optional<TextSet>& b) {
  if (a.has_value() != b.has_value()) return false;
  // Both absent counts as equal. When both are present, the canonical sorted forms are compared.
  return !a || canonicalSorted(*a) == canonicalSorted(*b);
}

bool textListEqual(const std::optional<std::vector<std::string>>& a,
                   const std::optional<std::vector<std::string>>& b) {
  if (a.has_value() != b.has_value()) return false;
  // The four-iterator std::equal returns false when the lengths differ. Order matters here, unlike
  // for sets.
  return !a ||
         std::equal(a->begin(), a->end(), b->begin(), b->end(),
                    [](const std::string& x, const std::string& y) { return textEqual(x, y); });
}

void hashTextSet(size_t& seed, const std::optional<TextSet>& tokens) {
  hashOptional(seed, tokens, [](const TextSet& texts) {
    size_t combined = 0;
    // Folding the sorted canonical forms from zero makes equal sets hash alike.
    for (const auto& form : canonicalSorted(texts))
      hashCombine(combined, std::hash<std::string>{}(form));
    return combined;
  });
}

void hashTextList(size_t& seed, const std::optional<std::vector<std::string>>& texts) {
  hashOptional(seed, texts, [](const std::vector<std::string>& list) {
    // Seeding with the size keeps lists with different lengths apart even before their elements
    // are folded in.
    size_t combined = list.size();
    for (const auto& text : list)
      hashCombine(combined, textHash(text));
    return combined;
  });
}

std::string dumpStoredForm(const lumora::host::PropertyListValue& value) {
  std::string out;
  dumpInto(out, value, 0);
  // Drops the newline after the last line. An empty dump, such as one from an empty dictionary,
  // stays empty.
  if (!out.empty()) out.pop_back();
  return out;
}

void encodeRecordId(const lumora::host::KeyedEncoder& keyed, const std::string& id) {
  const auto encoder = keyed.encoderFor("id");
  if (!lumora::host::isValidUtf8(id)) {
    encoder.throwInvalidValue("The id is not valid UTF-8: stored, it would name another record.");
  }
  encoder.encode(id);
}

}  // namespace LumoraSearch
