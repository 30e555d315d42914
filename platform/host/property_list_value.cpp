/*
 * Implements the sorted dictionary and kind names for messages. entries_ is a vector kept sorted
 * by key with each key once; lowerBound serves set and erase by binary search, while findEntry
 * scans small dictionaries linearly. fromEntries sets up that order in one pass for readers, and
 * set and erase keep it one entry at a time.
 */
#include "lumora/platform/host/property_list_value.hpp"

#include <algorithm>

namespace lumora::host {

std::vector<PropertyListDictionary::Entry>::const_iterator PropertyListDictionary::lowerBound(
    std::string_view key) const {
  // Returns the first entry whose key is not less than key; callers must still check for equality.
  return std::lower_bound(entries_.begin(), entries_.end(), key,
                          [](const Entry& entry, std::string_view k) { return entry.first < k; });
}

const PropertyListValue* PropertyListDictionary::find(std::string_view key) const {
  const auto* entry = findEntry(key);
  return entry ? &entry->second : nullptr;
}

const PropertyListDictionary::Entry* PropertyListDictionary::findEntry(std::string_view key) const {
  // A record's dictionary is small: comparing lengths first, a scan meets
  // fewer texts than a binary search.
  constexpr size_t kScanned = 16;
  // Keys are unique, so the scan and the binary search return the same entry.
  if (entries_.size() <= kScanned) {
    // Most keys differ in size or first letter: no call to compare them.
    for (const auto& entry : entries_) {
      const std::string& name = entry.first;
      // key.empty() guards front(); an empty key matches only an empty name.
      if (name.size() == key.size() && (key.empty() || name.front() == key.front()) &&
          std::string_view(name) == key) {
        return &entry;
      }
    }
    return nullptr;
  }
  auto found = lowerBound(key);
  if (found == entries_.end() || found->first != key) return nullptr;
  return &*found;
}

void PropertyListDictionary::set(std::string key, PropertyListValue value) {
  // Turns the const iterator into a mutable one by its offset.
  auto at = entries_.begin() + (lowerBound(key) - entries_.cbegin());
  if (at != entries_.end() && at->first == key) {
    at->second = std::move(value);
  } else {
    // Inserting at the lower bound keeps the order: adding b to keys a and c puts it between them.
    entries_.emplace(at, std::move(key), std::move(value));
  }
}

PropertyListDictionary PropertyListDictionary::fromEntries(std::vector<Entry> entries) {
  // Lists of our writer hold their keys in order already.
  const auto notBefore = [](const Entry& a, const Entry& b) { return !(a.first < b.first); };
  // notBefore finds any neighbour pair not strictly increasing, so an unsorted list or an adjacent
  // duplicate triggers the cleanup; a strictly ascending list is taken as it is.
  if (std::adjacent_find(entries.begin(), entries.end(), notBefore) != entries.end()) {
    const auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    // stable_sort keeps equal keys in input order, so the last of each run is the last one given.
    std::stable_sort(entries.begin(), entries.end(), byKey);
    auto kept = entries.begin();
    for (auto at = entries.begin(); at != entries.end(); ++at) {
      const auto next = std::next(at);
      // Skips each entry followed by one with the same key: (b,1),(a,2),(b,3) sorts to a,2 b,1 b,3
      // and keeps a,2 and b,3.
      if (next != entries.end() && next->first == at->first) continue;
      // Until the first entry is dropped, kept equals at, and an entry would be moved onto itself.
      if (kept != at) *kept = std::move(*at);
      ++kept;
    }
    entries.erase(kept, entries.end());
  }
  PropertyListDictionary dict;
  dict.entries_ = std::move(entries);
  return dict;
}

void PropertyListDictionary::reserve(size_t count) {
  entries_.reserve(count);
}

size_t PropertyListDictionary::size() const {
  return entries_.size();
}

bool PropertyListDictionary::erase(std::string_view key) {
  auto found = lowerBound(key);
  if (found == entries_.end() || found->first != key) return false;
  entries_.erase(found);
  return true;
}

bool PropertyListDictionary::operator==(const PropertyListDictionary& other) const {
  // Both sides are sorted with unique keys, so equal contents give equal vectors.
  return entries_ == other.entries_;
}

std::string_view describeKind(PropertyListValue::Kind kind) {
  switch (kind) {
    case PropertyListValue::Kind::Boolean:
      return "a boolean";
    case PropertyListValue::Kind::Integer:
    case PropertyListValue::Kind::UnsignedInteger:
    case PropertyListValue::Kind::Real:
      return "a number";
    case PropertyListValue::Kind::String:
      return "a string";
    case PropertyListValue::Kind::Date:
      return "a date";
    case PropertyListValue::Kind::Data:
      return "data";
    case PropertyListValue::Kind::Array:
      return "an array";
    case PropertyListValue::Kind::Dictionary:
      return "a dictionary";
  }
  // Reached only for a value outside the listed enumerators.
  return "a value";
}

}  // namespace lumora::host
