// The property-list encoder: writes typed values into a value tree through
// keyed, unkeyed and single-value containers, then into the binary format.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/common/expected.hpp"
#include "platform/host/coding.hpp"
#include "platform/host/coding_error.hpp"
#include "platform/host/property_list_serialization.hpp"
#include "platform/host/property_list_value.hpp"

namespace lumora::host {

// A tree under construction; nodes keep their address while containers that
// point at them are still being filled.
struct EncodingNode {
  using Children = std::vector<std::unique_ptr<EncodingNode>>;
  using Fields = std::vector<std::pair<std::string, std::unique_ptr<EncodingNode>>>;

  std::variant<std::monostate, PropertyListValue, Children, Fields> content;

  // A node nothing was written into becomes an empty dictionary.
  PropertyListValue finish() const;
};

class KeyedEncoder;
class UnkeyedEncoder;
class SingleValueEncoder;

class Encoder {
 public:
  Encoder(EncodingNode& node, CodingPath path) : node_(&node), path_(std::move(path)) {}

  const CodingPath& codingPath() const { return path_; }
  // Asking twice for the same kind of container gives the same container.
  KeyedEncoder keyed() const;
  UnkeyedEncoder unkeyed() const;
  SingleValueEncoder singleValue() const;

  template <typename T>
  void encode(const T& value) const {
    Coding<T>::encode(*this, value);
  }
  // Stores a finished value; what primitive codings call.
  void encodeValue(PropertyListValue value) const;

  [[noreturn]] void throwInvalidValue(std::string message) const;

 private:
  EncodingNode* node_;
  CodingPath path_;
};

class KeyedEncoder {
 public:
  KeyedEncoder(EncodingNode::Fields& fields, CodingPath path)
      : fields_(&fields), path_(std::move(path)) {}

  const CodingPath& codingPath() const { return path_; }
  // A key written twice keeps the last value.
  Encoder encoderFor(std::string_view key) const;
  template <typename T>
  void encode(std::string_view key, const T& value) const {
    encoderFor(key).encode(value);
  }
  // Writes nothing for an absent value.
  template <typename T>
  void encodeIfPresent(std::string_view key, const std::optional<T>& value) const {
    if (value) encode(key, *value);
  }
  KeyedEncoder nestedKeyed(std::string_view key) const;
  UnkeyedEncoder nestedUnkeyed(std::string_view key) const;

 private:
  EncodingNode::Fields* fields_;
  CodingPath path_;
};

class UnkeyedEncoder {
 public:
  UnkeyedEncoder(EncodingNode::Children& children, CodingPath path)
      : children_(&children), path_(std::move(path)) {}

  const CodingPath& codingPath() const { return path_; }
  size_t count() const { return children_->size(); }
  Encoder nextEncoder() const;
  template <typename T>
  void encode(const T& value) const {
    nextEncoder().encode(value);
  }
  KeyedEncoder nestedKeyed() const;
  UnkeyedEncoder nestedUnkeyed() const;

 private:
  EncodingNode::Children* children_;
  CodingPath path_;
};

class SingleValueEncoder {
 public:
  explicit SingleValueEncoder(Encoder encoder) : encoder_(std::move(encoder)) {}

  template <typename T>
  void encode(const T& value) const {
    encoder_.encode(value);
  }

 private:
  Encoder encoder_;
};

class PropertyListEncoder {
 public:
  // The binary format, as record files hold it.
  template <typename T>
  static common::Expected<std::vector<uint8_t>, EncodingError> encode(const T& value) {
    auto tree = encodeValue(value);
    if (!tree) return common::makeUnexpected(tree.error());
    return property_list::writeBinary(*tree);
  }

  template <typename T>
  static common::Expected<PropertyListValue, EncodingError> encodeValue(const T& value) {
    try {
      EncodingNode root;
      Encoder(root, {}).encode(value);
      return root.finish();
    } catch (const EncodingError& error) {
      return common::makeUnexpected(error);
    }
  }
};

}  // namespace lumora::host
