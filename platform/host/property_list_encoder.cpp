#include "platform/host/property_list_encoder.hpp"

#include <algorithm>

namespace lumora::host {
namespace {

// Most keyed values have a handful of fields: room for them at once.
constexpr size_t kFieldsReserved = 8;

// Blocks grow from 16 to 1024 nodes: small values stay small.
size_t blockSize(size_t index) {
  return size_t{16} << std::min<size_t>(index, 6);
}

}  // namespace

PropertyListValue EncodingNode::finish() const {
  if (const auto* value = std::get_if<PropertyListValue>(&content)) return *value;
  if (const auto* children = std::get_if<Children>(&content)) {
    PropertyListArray array;
    array.reserve(children->size());
    for (const auto& child : *children)
      array.push_back(child->finish());
    return PropertyListValue(std::move(array));
  }
  PropertyListDictionary dictionary;
  if (const auto* fields = std::get_if<Fields>(&content)) {
    dictionary.reserve(fields->size());
    for (const auto& [key, child] : *fields)
      dictionary.set(key, child->finish());
  }
  return PropertyListValue(std::move(dictionary));
}

// The last block is filled up to `used`.
struct EncodingNode::Blocks {
  std::vector<std::unique_ptr<EncodingNode[]>> list;
  size_t used = 0;
};

EncodingNode::EncodingNode() = default;
EncodingNode::~EncodingNode() = default;

EncodingNode* EncodingNode::newChild() {
  EncodingNode* root = root_;
  if (!root->blocks_) root->blocks_ = std::make_unique<Blocks>();
  Blocks& blocks = *root->blocks_;
  if (blocks.list.empty() || blocks.used == blockSize(blocks.list.size() - 1)) {
    blocks.list.push_back(std::make_unique<EncodingNode[]>(blockSize(blocks.list.size())));
    blocks.used = 0;
  }
  EncodingNode* child = &blocks.list.back()[blocks.used++];
  child->parent = this;
  child->root_ = root;
  return child;
}

CodingPath EncodingNode::path() const {
  CodingPath path;
  for (const EncodingNode* node = this; node->parent; node = node->parent) {
    const auto& siblings = node->parent->content;
    if (const auto* fields = std::get_if<Fields>(&siblings)) {
      // A node whose key was written again is no longer among the fields.
      const auto at = std::find_if(fields->begin(), fields->end(),
                                   [node](const auto& field) { return field.second == node; });
      if (at != fields->end()) path.push_back(CodingKey::key(at->first));
    } else {
      const auto& children = std::get<Children>(siblings);
      const auto at = std::find_if(children.begin(), children.end(),
                                   [node](const EncodingNode* child) { return child == node; });
      path.push_back(CodingKey::index(static_cast<size_t>(at - children.begin())));
    }
  }
  std::reverse(path.begin(), path.end());
  return path;
}

KeyedEncoder Encoder::keyed() const {
  if (std::holds_alternative<std::monostate>(node_->content)) {
    EncodingNode::Fields fields;
    fields.reserve(kFieldsReserved);
    node_->content = std::move(fields);
  }
  if (!std::holds_alternative<EncodingNode::Fields>(node_->content)) {
    throwInvalidValue("A keyed container was asked for where other content was written.");
  }
  return KeyedEncoder(*node_);
}

UnkeyedEncoder Encoder::unkeyed() const {
  if (std::holds_alternative<std::monostate>(node_->content)) {
    node_->content = EncodingNode::Children{};
  }
  if (!std::holds_alternative<EncodingNode::Children>(node_->content)) {
    throwInvalidValue("An unkeyed container was asked for where other content was written.");
  }
  return UnkeyedEncoder(*node_);
}

SingleValueEncoder Encoder::singleValue() const {
  return SingleValueEncoder(*this);
}

void Encoder::encodeValue(PropertyListValue value) const {
  if (!std::holds_alternative<std::monostate>(node_->content)) {
    throwInvalidValue("A value was written twice into one place.");
  }
  node_->content = std::move(value);
}

void Encoder::throwInvalidValue(std::string message) const {
  throw EncodingError{node_->path(), std::move(message)};
}

Encoder KeyedEncoder::encoderFor(std::string_view key) const {
  auto& fields = this->fields();
  auto at = std::lower_bound(fields.begin(), fields.end(), key,
                             [](const auto& field, std::string_view k) { return field.first < k; });
  if (at == fields.end() || at->first != key) {
    at = fields.emplace(at, std::string(key), nullptr);
  }
  at->second = node_->newChild();
  return Encoder(*at->second);
}

KeyedEncoder KeyedEncoder::nestedKeyed(std::string_view key) const {
  return encoderFor(key).keyed();
}

UnkeyedEncoder KeyedEncoder::nestedUnkeyed(std::string_view key) const {
  return encoderFor(key).unkeyed();
}

Encoder UnkeyedEncoder::nextEncoder() const {
  auto& children = this->children();
  children.push_back(node_->newChild());
  return Encoder(*children.back());
}

KeyedEncoder UnkeyedEncoder::nestedKeyed() const {
  return nextEncoder().keyed();
}

UnkeyedEncoder UnkeyedEncoder::nestedUnkeyed() const {
  return nextEncoder().unkeyed();
}

}  // namespace lumora::host
