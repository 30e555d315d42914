// The property-list encoder: writes typed values into a value tree through
// keyed, unkeyed and single-value containers, then into the binary format.
// Text and keys that are not well-formed UTF-8 are written with U+FFFD for
// each bad byte, and where is noted; keys of one dictionary that would
// become one so make the value unwritable, as one of them would be lost.
#pragma once

#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/binary_plist_writer.hpp"
#include "lumora/platform/host/coding.hpp"
#include "lumora/platform/host/coding_error.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/property_list_value.hpp"

namespace lumora::host {

// A tree under construction. The root owns every node below it, in blocks
// that never move, and the memory of their lists, keys and texts, released
// all at once: containers being filled keep pointing at their nodes, and a
// large tree costs few allocations. Each node knows its parent, so coding
// paths are spelled out only when an error needs one.
struct EncodingNode {
  using Children = std::pmr::vector<EncodingNode*>;
  // Sorted by key, each key once; keys are the root's copies.
  using Fields = std::pmr::vector<std::pair<std::string_view, EncodingNode*>>;
  // A string value; the bytes are the root's copy.
  struct Text {
    std::string_view bytes;
  };

  EncodingNode();
  ~EncodingNode();
  EncodingNode(const EncodingNode&) = delete;
  EncodingNode& operator=(const EncodingNode&) = delete;

  std::variant<std::monostate, PropertyListValue, Text, Children, Fields> content;
  EncodingNode* parent = nullptr;

  // A node nothing was written into becomes an empty dictionary.
  PropertyListValue finish() const;
  CodingPath path() const;
  // An empty node below this one, owned by the root.
  EncodingNode* newChild();
  // A copy of `text` that lives as long as the root.
  std::string_view keep(std::string_view text);
  // As `keep`, giving the same copy again for a key written again.
  std::string_view keepKey(std::string_view key);
  // As `keep`, with U+FFFD for each byte that is not well-formed UTF-8; the
  // repair is noted at this node.
  std::string_view keepText(std::string_view text);
  // As `keepText` for a key of this node's, noted at the key.
  std::string_view keepRepairedKey(std::string_view key);
  // The key that a copy `keepRepairedKey` gave was made from; nothing for
  // any other key.
  std::optional<std::string_view> keyBeforeRepair(std::string_view key);
  // Where texts and keys that were not well-formed UTF-8 were written with
  // U+FFFD, in the order written: the root's notes.
  std::vector<CodingPath>& repairedTexts();
  // Where the lists of the tree's containers live.
  std::pmr::memory_resource* memory();

 private:
  struct Blocks;
  Blocks& rootBlocks();

  EncodingNode* root_ = this;
  // The root's only: the nodes below it and their memory.
  std::unique_ptr<Blocks> blocks_;
};

class KeyedEncoder;
class UnkeyedEncoder;
class SingleValueEncoder;

class Encoder {
 public:
  explicit Encoder(EncodingNode& node) : node_(&node) {}

  CodingPath codingPath() const { return node_->path(); }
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
  // Stores a string value.
  void encodeText(std::string_view text) const;
  // Throws when what was written here would be more than a reader takes of
  // one element of a list: more values, shared ones counted at each use, or
  // deeper nesting.
  void requireReadableAsElement() const;

  [[noreturn]] void throwInvalidValue(std::string message) const;

 private:
  void requireNothingWritten() const;

  EncodingNode* node_;
};

class KeyedEncoder {
 public:
  // `node` holds fields.
  explicit KeyedEncoder(EncodingNode& node) : node_(&node) {}

  CodingPath codingPath() const { return node_->path(); }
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
  EncodingNode::Fields& fields() const { return std::get<EncodingNode::Fields>(node_->content); }
  [[noreturn]] void throwKeysMerged(std::string_view key) const;

  EncodingNode* node_;
};

class UnkeyedEncoder {
 public:
  // `node` holds children.
  explicit UnkeyedEncoder(EncodingNode& node) : node_(&node) {}

  CodingPath codingPath() const { return node_->path(); }
  size_t count() const { return children().size(); }
  Encoder nextEncoder() const;
  template <typename T>
  void encode(const T& value) const {
    nextEncoder().encode(value);
  }
  KeyedEncoder nestedKeyed() const;
  UnkeyedEncoder nestedUnkeyed() const;
  // Takes the last element out again: one that failed to encode, say.
  void removeLast() const { children().pop_back(); }

 private:
  EncodingNode::Children& children() const {
    return std::get<EncodingNode::Children>(node_->content);
  }

  EncodingNode* node_;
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
    EncodingNode root;
    if (auto error = fill(root, value)) return common::makeUnexpected(std::move(*error));
    return property_list::writeBinary(root);
  }

  // A list in the binary format, each element encoded on its own: one that
  // fails, or that a reader would refuse as an element, is left out and the
  // others are written.
  struct ListEncoding {
    std::vector<uint8_t> bytes;
    // The elements left out, by their position in the list, and why; each
    // error's path starts with that position.
    std::vector<std::pair<size_t, EncodingError>> leftOut;
    // Texts written with U+FFFD: the element's position and the text's path.
    std::vector<std::pair<size_t, CodingPath>> repairedTexts;
  };
  // Each element's tree goes once the writer has it: a long list never
  // holds the trees of all its elements. An error when a record-file
  // reader would refuse the list for what it holds.
  template <typename List>
  static common::Expected<ListEncoding, EncodingError> encodeEach(const List& list) {
    property_list::BinaryListWriter writer(property_list::kRecordFileBudget);
    ListEncoding encoding;
    size_t index = 0;
    for (const auto& element : list) {
      EncodingNode root;
      auto error = fill(Encoder(root), element, true);
      if (!error) error = writer.add(root);
      const auto atIndex = [index](CodingPath path) {
        path.insert(path.begin(), CodingKey::index(index));
        return path;
      };
      if (error) {
        error->codingPath = atIndex(std::move(error->codingPath));
        encoding.leftOut.emplace_back(index, std::move(*error));
      } else {
        for (auto& path : root.repairedTexts())
          encoding.repairedTexts.emplace_back(index, atIndex(std::move(path)));
      }
      ++index;
    }
    auto bytes = writer.finish();
    if (!bytes) return common::makeUnexpected(std::move(bytes.error()));
    encoding.bytes = std::move(*bytes);
    return encoding;
  }

  template <typename T>
  static common::Expected<PropertyListValue, EncodingError> encodeValue(const T& value) {
    EncodingNode root;
    if (auto error = fill(root, value)) return common::makeUnexpected(std::move(*error));
    return root.finish();
  }

 private:
  template <typename T>
  static std::optional<EncodingError> fill(EncodingNode& root, const T& value) {
    return fill(Encoder(root), value);
  }
  template <typename T>
  static std::optional<EncodingError> fill(const Encoder& encoder, const T& value,
                                           bool asElement = false) {
    try {
      encoder.encode(value);
      if (asElement) encoder.requireReadableAsElement();
      return std::nullopt;
    } catch (const EncodingError& error) {
      return error;
    }
  }
};

}  // namespace lumora::host
