// The property-list decoder: reads typed values out of a value tree through
// keyed, unkeyed and single-value containers, reporting the platform's error
// kinds with the coding path of the value at fault.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/coding.hpp"
#include "lumora/platform/host/coding_error.hpp"
#include "lumora/platform/host/decoding_place.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/property_list_value.hpp"

namespace lumora::host {

class KeyedDecoder;
class UnkeyedDecoder;
class SingleValueDecoder;

// One value of the tree and the place that leads to it. Holds a reference:
// the tree outlives every decoder made from it.
class Decoder {
 public:
  Decoder(const PropertyListValue& value, CodingPath path) : value_(&value), place_(path) {}
  // A copy keeps its own place.
  Decoder(const Decoder& other) : value_(other.value_), place_(other.place()) {}
  Decoder& operator=(const Decoder& other) {
    if (this != &other) {
      place_ = other.place();
      above_ = nullptr;
      value_ = other.value_;
    }
    return *this;
  }
  ~Decoder() = default;

  const PropertyListValue& value() const { return *value_; }
  CodingPath codingPath() const { return place().path(); }

  // Type mismatch unless the value is a dictionary / an array.
  KeyedDecoder keyed() const;
  UnkeyedDecoder unkeyed() const;
  SingleValueDecoder singleValue() const;

  template <typename T>
  T decode() const {
    return Coding<T>::decode(*this);
  }

  // The errors that decoding functions throw.
  [[noreturn]] void throwTypeMismatch(std::string_view expected) const;
  [[noreturn]] void throwDataCorrupted(std::string message) const;

 private:
  friend class KeyedDecoder;
  friend class UnkeyedDecoder;
  friend class PropertyListDecoder;
  Decoder(const PropertyListValue* value, DecodingPlace place)
      : value_(value), place_(std::move(place)) {}
  // The value at `step` (a key or a position) below `above`, for one read
  // while `above` lasts: the step is taken only when a nested container,
  // an error or a copy needs it, not for every value read.
  template <typename Step>
  Decoder(const PropertyListValue* value, const DecodingPlace& above, Step step)
      : value_(value), above_(&above) {
    if constexpr (std::is_same_v<Step, std::string_view>) {
      key_ = step.data();
      sizeOrIndex_ = step.size();
    } else {
      sizeOrIndex_ = step;
    }
  }

  DecodingPlace place() const {
    if (!above_) return *place_;
    if (key_) return DecodingPlace(*above_, std::string_view(key_, sizeOrIndex_));
    return DecodingPlace(*above_, sizeOrIndex_);
  }

  const PropertyListValue* value_;
  // The place of a decoder that keeps its own.
  std::optional<DecodingPlace> place_;
  // Else the place above and the step from there: a key, or a position.
  const DecodingPlace* above_ = nullptr;
  const char* key_ = nullptr;
  size_t sizeOrIndex_ = 0;
};

class KeyedDecoder {
 public:
  KeyedDecoder(const PropertyListDictionary& dictionary, CodingPath path)
      : dictionary_(&dictionary), place_(path) {}

  CodingPath codingPath() const { return place_.path(); }
  bool contains(std::string_view key) const { return dictionary_->find(key) != nullptr; }
  size_t count() const { return dictionary_->size(); }
  std::vector<std::string> allKeys() const;
  // Each entry in key order: `visit(key, decoder of its value)`.
  template <typename Visit>
  void forEachEntry(const Visit& visit) const {
    for (const auto& entry : dictionary_->entries())
      visit(entry.first, decoderOf(entry));
  }

  // Key not found when the key is missing.
  Decoder decoderFor(std::string_view key) const;
  template <typename T>
  T decode(std::string_view key) const {
    return Coding<T>::decode(decoderOf(entryFor(key)));
  }
  // Nothing when the key is missing; a present value must decode.
  template <typename T>
  std::optional<T> decodeIfPresent(std::string_view key) const {
    const auto* entry = dictionary_->findEntry(key);
    if (!entry) return std::nullopt;
    return Coding<T>::decode(decoderOf(*entry));
  }
  KeyedDecoder nestedKeyed(std::string_view key) const;
  UnkeyedDecoder nestedUnkeyed(std::string_view key) const;

 private:
  friend class Decoder;
  KeyedDecoder(const PropertyListDictionary* dictionary, DecodingPlace place)
      : dictionary_(dictionary), place_(std::move(place)) {}
  // Key not found when the key is missing.
  const PropertyListDictionary::Entry& entryFor(std::string_view key) const;
  // For one read while this decoder lasts.
  Decoder decoderOf(const PropertyListDictionary::Entry& entry) const {
    return Decoder(&entry.second, place_, std::string_view(entry.first));
  }

  const PropertyListDictionary* dictionary_;
  DecodingPlace place_;
};

class UnkeyedDecoder {
 public:
  UnkeyedDecoder(const PropertyListArray& array, CodingPath path) : array_(&array), place_(path) {}

  CodingPath codingPath() const { return place_.path(); }
  size_t count() const { return array_->size(); }
  size_t currentIndex() const { return index_; }
  bool isAtEnd() const { return index_ >= array_->size(); }

  // Value not found past the end; moves on only when the value decoded.
  Decoder nextDecoder() const;
  template <typename T>
  T decode() {
    T value = Coding<T>::decode(Decoder(&next(), place_, index_));
    ++index_;
    return value;
  }
  KeyedDecoder nestedKeyed();
  UnkeyedDecoder nestedUnkeyed();

 private:
  friend class Decoder;
  UnkeyedDecoder(const PropertyListArray* array, DecodingPlace place)
      : array_(array), place_(std::move(place)) {}
  // Value not found past the end.
  const PropertyListValue& next() const;

  const PropertyListArray* array_;
  DecodingPlace place_;
  size_t index_ = 0;
};

class SingleValueDecoder {
 public:
  explicit SingleValueDecoder(Decoder decoder) : decoder_(std::move(decoder)) {}

  CodingPath codingPath() const { return decoder_.codingPath(); }
  template <typename T>
  T decode() const {
    return decoder_.decode<T>();
  }

 private:
  Decoder decoder_;
};

class PropertyListDecoder {
 public:
  template <typename T>
  static common::Expected<T, DecodingError> decode(std::span<const uint8_t> bytes) {
    auto tree = property_list::readBinary(bytes);
    if (!tree) return common::makeUnexpected(tree.error());
    return decodeValue<T>(*tree);
  }

  // An element of a list that does not decode: its position, its tree and
  // why.
  using LeftOut =
      std::function<void(size_t index, const PropertyListValue& element, const DecodingError&)>;

  // As decode<std::vector<T>>, holding the value tree of one element at a
  // time: a long list costs the memory of its values, not of its tree. With
  // `leftOut`, an element that does not decode is given to it and left out,
  // and the others are decoded.
  template <typename T>
  static common::Expected<std::vector<T>, DecodingError> decodeList(
      std::span<const uint8_t> bytes, const LeftOut& leftOut = nullptr) {
    std::vector<T> values;
    std::optional<DecodingError> failed;
    const DecodingPlace root{CodingPath()};
    auto tree = property_list::readBinaryElements(
        bytes, [&](size_t index, size_t count, const PropertyListValue& element) {
          if (index == 0) values.reserve(count);
          try {
            values.push_back(Coding<T>::decode(Decoder(&element, root, index)));
            return true;
          } catch (const DecodingError& error) {
            if (leftOut) {
              leftOut(index, element, error);
              return true;
            }
            failed = error;
            return false;
          }
        });
    if (!tree) return common::makeUnexpected(tree.error());
    if (*tree) return decodeValue<std::vector<T>>(**tree);
    if (failed) return common::makeUnexpected(std::move(*failed));
    return values;
  }

  template <typename T>
  static common::Expected<T, DecodingError> decodeValue(const PropertyListValue& tree) {
    try {
      return Decoder(tree, {}).decode<T>();
    } catch (const DecodingError& error) {
      return common::makeUnexpected(error);
    }
  }
};

}  // namespace lumora::host
