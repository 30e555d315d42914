// A property-list value tree: what the property-list encoder writes, the
// decoder reads, and the binary format stores.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumora/platform/host/date.hpp"

namespace lumora::host {

class PropertyListValue;
using PropertyListData = std::vector<uint8_t>;
using PropertyListArray = std::vector<PropertyListValue>;

// Entries kept sorted by key, each key once.
class PropertyListDictionary {
 public:
  using Entry = std::pair<std::string, PropertyListValue>;

  // Sorts the entries once, as a reader with many keys needs. Of a key given
  // more than once the last entry stands, as other readers keep it.
  static PropertyListDictionary fromEntries(std::vector<Entry> entries);

  const PropertyListValue* find(std::string_view key) const;
  // The entry of `key`, whose text lives as long as the dictionary.
  const Entry* findEntry(std::string_view key) const;
  // Replaces the value of an existing key.
  void set(std::string key, PropertyListValue value);
  bool erase(std::string_view key);
  void reserve(size_t count);
  const std::vector<Entry>& entries() const { return entries_; }
  size_t size() const;
  bool operator==(const PropertyListDictionary& other) const;

 private:
  std::vector<Entry>::const_iterator lowerBound(std::string_view key) const;
  std::vector<Entry> entries_;
};

class PropertyListValue {
 public:
  // UnsignedInteger holds only numbers above INT64_MAX, as other writers
  // store unsigned numbers; every other integer is an Integer.
  enum class Kind {
    Boolean,
    Integer,
    Real,
    String,
    Date,
    Data,
    Array,
    Dictionary,
    UnsignedInteger
  };

  // An empty dictionary.
  PropertyListValue() : storage_(PropertyListDictionary{}) {}
  PropertyListValue(bool value) : storage_(value) {}
  PropertyListValue(int value) : storage_(int64_t{value}) {}
  PropertyListValue(int64_t value) : storage_(value) {}
  // An Integer when it fits one.
  PropertyListValue(uint64_t value)
      : storage_(value > uint64_t{INT64_MAX} ? Storage(value)
                                             : Storage(static_cast<int64_t>(value))) {}
  PropertyListValue(double value) : storage_(value) {}
  PropertyListValue(std::string value) : storage_(std::move(value)) {}
  PropertyListValue(const char* value) : storage_(std::string(value)) {}
  PropertyListValue(Date value) : storage_(value) {}
  PropertyListValue(PropertyListData value) : storage_(std::move(value)) {}
  PropertyListValue(PropertyListArray value) : storage_(std::move(value)) {}
  PropertyListValue(PropertyListDictionary value) : storage_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  // The value when it is of kind T (bool, int64_t, double, std::string,
  // Date, PropertyListData, PropertyListArray, PropertyListDictionary,
  // uint64_t).
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&storage_);
  }
  template <typename T>
  T* get() {
    return std::get_if<T>(&storage_);
  }

  bool operator==(const PropertyListValue& other) const { return storage_ == other.storage_; }

 private:
  using Storage = std::variant<bool, int64_t, double, std::string, Date, PropertyListData,
                               PropertyListArray, PropertyListDictionary, uint64_t>;
  Storage storage_;
};

// "a number", "a string", ...: how errors name what they found.
std::string_view describeKind(PropertyListValue::Kind kind);

}  // namespace lumora::host
