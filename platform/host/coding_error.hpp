// Errors of the property-list coder, as the platform's coders report them:
// the kind, the coding path from the root to the value, and a text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumora::host {

// A dictionary key, or an array position (written "Index 3").
struct CodingKey {
  std::string stringValue;
  std::optional<size_t> intValue;

  static CodingKey key(std::string name) { return {std::move(name), std::nullopt}; }
  static CodingKey index(size_t position) {
    return {"Index " + std::to_string(position), position};
  }
  bool operator==(const CodingKey&) const = default;
};

using CodingPath = std::vector<CodingKey>;

// "records.Index 0.name"; empty for the root.
std::string describePath(const CodingPath& path);

struct DecodingError {
  enum class Kind { TypeMismatch, ValueNotFound, KeyNotFound, DataCorrupted };

  Kind kind;
  // Where the decoder was; for KeyNotFound it ends with the missing key, for
  // ValueNotFound of an array with the position past its end.
  CodingPath codingPath;
  std::string debugDescription;

  // "keyNotFound at records.Index 0.name: No value associated with key \"name\"."
  std::string description() const;
  bool operator==(const DecodingError&) const = default;
};

// An invalid value met while encoding.
struct EncodingError {
  CodingPath codingPath;
  std::string debugDescription;

  std::string description() const;
  bool operator==(const EncodingError&) const = default;
};

}  // namespace lumora::host
