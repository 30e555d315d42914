// Property-list coding of the standard types: Boolean, integers, floating
// point, text, raw data, lists and text-keyed maps, values held by shared
// pointers (read only), and raw value trees.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "lumora/platform/host/property_list_decoder.hpp"
#include "lumora/platform/host/property_list_encoder.hpp"

namespace lumora::host {

template <>
struct Coding<bool> {
  static void encode(const Encoder& encoder, bool value) { encoder.encodeValue(value); }
  static bool decode(const Decoder& decoder) {
    const auto* value = decoder.value().get<bool>();
    if (!value) decoder.throwTypeMismatch("Bool");
    return *value;
  }
};

// Integers read from integer values, or from real values that hold a whole
// number; a number outside the type's range is corrupted data.
template <typename T>
struct Coding<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void encode(const Encoder& encoder, T value) {
    if constexpr (std::is_unsigned_v<T>) {
      encoder.encodeValue(PropertyListValue(static_cast<uint64_t>(value)));
    } else {
      encoder.encodeValue(static_cast<int64_t>(value));
    }
  }
  static T decode(const Decoder& decoder) {
    const auto& value = decoder.value();
    if (const auto* integer = value.get<int64_t>()) {
      if (std::is_unsigned_v<T>
              ? *integer < 0 || static_cast<uint64_t>(*integer) >
                                    static_cast<uint64_t>(std::numeric_limits<T>::max())
              : *integer < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
                    *integer > static_cast<int64_t>(std::numeric_limits<T>::max())) {
        doesNotFit(decoder, std::to_string(*integer));
      }
      return static_cast<T>(*integer);
    }
    // Only numbers above INT64_MAX are stored so.
    if (const auto* unsignedInteger = value.get<uint64_t>()) {
      if (!std::is_unsigned_v<T> ||
          *unsignedInteger > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
        doesNotFit(decoder, std::to_string(*unsignedInteger));
      }
      return static_cast<T>(*unsignedInteger);
    }
    if (const auto* real = value.get<double>()) {
      if (!(*real == std::trunc(*real) &&
            *real >= static_cast<double>(std::numeric_limits<T>::min()) &&
            *real < 2.0 * (static_cast<double>(std::numeric_limits<T>::max() / 2 + 1)))) {
        doesNotFit(decoder, std::to_string(*real));
      }
      return static_cast<T>(*real);
    }
    decoder.throwTypeMismatch("Int");
  }

 private:
  [[noreturn]] static void doesNotFit(const Decoder& decoder, const std::string& number) {
    decoder.throwDataCorrupted("Parsed property list number <" + number +
                               "> does not fit in the integer type.");
  }
};

// Reals read from real or integer values.
template <typename T>
struct Coding<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void encode(const Encoder& encoder, T value) {
    encoder.encodeValue(static_cast<double>(value));
  }
  static T decode(const Decoder& decoder) {
    const auto& value = decoder.value();
    if (const auto* real = value.get<double>()) return static_cast<T>(*real);
    if (const auto* integer = value.get<int64_t>()) return static_cast<T>(*integer);
    decoder.throwTypeMismatch("Double");
  }
};

template <>
struct Coding<std::string> {
  static void encode(const Encoder& encoder, const std::string& value) {
    encoder.encodeText(value);
  }
  static std::string decode(const Decoder& decoder) {
    const auto* value = decoder.value().get<std::string>();
    if (!value) decoder.throwTypeMismatch("String");
    return *value;
  }
};

template <>
struct Coding<PropertyListData> {
  static void encode(const Encoder& encoder, const PropertyListData& value) {
    encoder.encodeValue(value);
  }
  static PropertyListData decode(const Decoder& decoder) {
    const auto* value = decoder.value().get<PropertyListData>();
    if (!value) decoder.throwTypeMismatch("Data");
    return *value;
  }
};

template <>
struct Coding<PropertyListValue> {
  static void encode(const Encoder& encoder, const PropertyListValue& value) {
    encoder.encodeValue(value);
  }
  static PropertyListValue decode(const Decoder& decoder) { return decoder.value(); }
};

// A reference stores as the value it refers to: a list of references is
// written as the list of the values, without copying them. Write only.
template <typename T>
struct Coding<std::reference_wrapper<const T>> {
  static void encode(const Encoder& encoder, std::reference_wrapper<const T> value) {
    encoder.encode(value.get());
  }
};

// A value read straight into the memory its holders share: built there,
// never moved. Read only.
template <typename T>
struct Coding<std::shared_ptr<const T>> {
  static std::shared_ptr<const T> decode(const Decoder& decoder) {
    // `new` builds the decoded value in place, where make_shared would move
    // it in.
    return std::shared_ptr<const T>(new T(Coding<T>::decode(decoder)));
  }
};

template <typename T>
struct Coding<std::vector<T>, std::enable_if_t<!std::is_same_v<T, uint8_t>>> {
  static void encode(const Encoder& encoder, const std::vector<T>& values) {
    auto container = encoder.unkeyed();
    for (const auto& value : values)
      container.encode(value);
  }
  static std::vector<T> decode(const Decoder& decoder) {
    auto container = decoder.unkeyed();
    std::vector<T> values;
    values.reserve(container.count());
    while (!container.isAtEnd())
      values.push_back(container.template decode<T>());
    return values;
  }
};

template <typename T>
struct Coding<std::map<std::string, T>> {
  static void encode(const Encoder& encoder, const std::map<std::string, T>& values) {
    auto container = encoder.keyed();
    for (const auto& [key, value] : values)
      container.encode(key, value);
  }
  static std::map<std::string, T> decode(const Decoder& decoder) {
    std::map<std::string, T> values;
    // In key order: each entry goes at the end.
    decoder.keyed().forEachEntry([&values](const std::string& key, const Decoder& value) {
      values.emplace_hint(values.end(), key, value.template decode<T>());
    });
    return values;
  }
};

}  // namespace lumora::host
