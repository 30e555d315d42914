// Word index of the user-record layers: every space-separated word of a text
// maps to the values stored under it, looked up whole or by prefix.
#pragma once

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "lumora/text/affixes.hpp"
#include "lumora/text/tokenize.hpp"

namespace lumora::search {

// Ordered storage of a Trie: word (ordered as bytes) to its values in
// insertion order. A word is present only while its list is non-empty.
template <typename Value>
class MapAdapter {
 public:
  using Map = std::map<std::string, std::vector<Value>, std::less<>>;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  iterator lower_bound(std::string_view word) { return map_.lower_bound(word); }
  const_iterator lower_bound(std::string_view word) const { return map_.lower_bound(word); }
  iterator find(std::string_view word) { return map_.find(word); }
  iterator begin() { return map_.begin(); }
  iterator end() { return map_.end(); }
  const_iterator begin() const { return map_.begin(); }
  const_iterator end() const { return map_.end(); }
  size_t size() const { return map_.size(); }

  void insert(const_iterator hint, std::string_view word, const Value& value) {
    map_.emplace_hint(hint, std::string(word), std::vector<Value>{value});
  }
  void erase(iterator position) { map_.erase(position); }
  void clear() { map_.clear(); }

 private:
  Map map_;
};

// Values are added in ascending order (`operator<`), each add's value not
// below any stored one, so every word's list stays sorted and a lookup never
// sorts a list.
template <typename Value, typename Storage = MapAdapter<Value>>
class Trie {
 public:
  // A set of values: ascending, without repeats.
  using ValueSet = std::vector<Value>;

  // Stores `value` under each word of `text`, once per word.
  void add(std::string_view text, const Value& value) {
    strings::tokenize_ex(text, " ", [&](std::string_view word) {
      auto position = storage_.lower_bound(word);
      if (position != storage_.end() && position->first == word) {
        auto& values = position->second;
        if (!(values.back() == value)) values.push_back(value);
      } else {
        storage_.insert(position, word, value);
      }
    });
  }

  // Drops `value` from under each word of `text`.
  void remove(std::string_view text, const Value& value) {
    strings::tokenize_ex(text, " ", [&](std::string_view word) {
      auto position = storage_.find(word);
      if (position == storage_.end()) return;
      auto& values = position->second;
      const auto found = std::lower_bound(values.begin(), values.end(), value);
      if (found != values.end() && *found == value) values.erase(found);
      if (values.empty()) storage_.erase(position);
    });
  }

  // The values under `token` (exact), or under every word it begins.
  ValueSet findByToken(std::string_view token, bool exact) const {
    return merged(listsFor(token, exact));
  }

  // The values found under every word of `text`: whole words, except the
  // last when `lastWordIsPrefix`. Empty for a text without words.
  ValueSet findByWords(std::string_view text, bool lastWordIsPrefix) const {
    std::vector<std::string_view> words;
    strings::tokenize_ex(text, " ", [&](std::string_view word) { words.push_back(word); });
    std::vector<Lists> hits;
    for (size_t i = 0; i < words.size(); ++i) {
      hits.push_back(listsFor(words[i], !(lastWordIsPrefix && i + 1 == words.size())));
      if (hits.back().empty()) return {};
    }
    if (hits.empty()) return {};
    // The rarest word gives the candidates; the others only filter them.
    std::sort(hits.begin(), hits.end(),
              [](const Lists& a, const Lists& b) { return totalSize(a) < totalSize(b); });
    ValueSet found = merged(hits.front());
    for (size_t i = 1; i < hits.size() && !found.empty(); ++i)
      found = commonWith(std::move(found), hits[i]);
    return found;
  }

  void clear() { storage_.clear(); }
  const Storage& words() const { return storage_; }

 private:
  using List = std::vector<Value>;
  using Lists = std::vector<const List*>;

  Lists listsFor(std::string_view token, bool exact) const {
    Lists lists;
    for (auto position = storage_.lower_bound(token); position != storage_.end(); ++position) {
      if (exact ? position->first != token : !strings::startsWith(position->first, token)) break;
      lists.push_back(&position->second);
      if (exact) break;
    }
    return lists;
  }

  static size_t totalSize(const Lists& lists) {
    return std::accumulate(lists.begin(), lists.end(), size_t{0},
                           [](size_t sum, const List* list) { return sum + list->size(); });
  }

  static ValueSet merged(const Lists& lists) {
    if (lists.size() == 1) return *lists.front();
    ValueSet values;
    values.reserve(totalSize(lists));
    for (const List* list : lists)
      values.insert(values.end(), list->begin(), list->end());
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
  }

  // The candidates that some list holds: looked up one by one while there
  // are few, else by walking the merged lists alongside them.
  static ValueSet commonWith(ValueSet candidates, const Lists& lists) {
    if (candidates.size() * lists.size() * 16 < totalSize(lists)) {
      std::erase_if(candidates, [&](const Value& value) {
        return std::none_of(lists.begin(), lists.end(), [&](const List* list) {
          return std::binary_search(list->begin(), list->end(), value);
        });
      });
      return candidates;
    }
    const ValueSet other = merged(lists);
    ValueSet common;
    std::set_intersection(candidates.begin(), candidates.end(), other.begin(), other.end(),
                          std::back_inserter(common));
    return common;
  }

  Storage storage_;
};

}  // namespace lumora::search
