#include "platform/host/property_list_encoder.hpp"

namespace lumora::host {
namespace {

CodingPath extended(const CodingPath& path, CodingKey key) {
  CodingPath longer = path;
  longer.push_back(std::move(key));
  return longer;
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
    for (const auto& [key, child] : *fields)
      dictionary.set(key, child->finish());
  }
  return PropertyListValue(std::move(dictionary));
}

KeyedEncoder Encoder::keyed() const {
  if (std::holds_alternative<std::monostate>(node_->content)) {
    node_->content = EncodingNode::Fields{};
  }
  auto* fields = std::get_if<EncodingNode::Fields>(&node_->content);
  if (!fields)
    throwInvalidValue("A keyed container was asked for where other content was written.");
  return KeyedEncoder(*fields, path_);
}

UnkeyedEncoder Encoder::unkeyed() const {
  if (std::holds_alternative<std::monostate>(node_->content)) {
    node_->content = EncodingNode::Children{};
  }
  auto* children = std::get_if<EncodingNode::Children>(&node_->content);
  if (!children) {
    throwInvalidValue("An unkeyed container was asked for where other content was written.");
  }
  return UnkeyedEncoder(*children, path_);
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
  throw EncodingError{path_, std::move(message)};
}

Encoder KeyedEncoder::encoderFor(std::string_view key) const {
  auto node = std::make_unique<EncodingNode>();
  EncodingNode& slot = *node;
  bool replaced = false;
  for (auto& [name, child] : *fields_) {
    if (name == key) {
      child = std::move(node);
      replaced = true;
      break;
    }
  }
  if (!replaced) fields_->emplace_back(std::string(key), std::move(node));
  return Encoder(slot, extended(path_, CodingKey::key(std::string(key))));
}

KeyedEncoder KeyedEncoder::nestedKeyed(std::string_view key) const {
  return encoderFor(key).keyed();
}

UnkeyedEncoder KeyedEncoder::nestedUnkeyed(std::string_view key) const {
  return encoderFor(key).unkeyed();
}

Encoder UnkeyedEncoder::nextEncoder() const {
  const size_t index = children_->size();
  children_->push_back(std::make_unique<EncodingNode>());
  return Encoder(*children_->back(), extended(path_, CodingKey::index(index)));
}

KeyedEncoder UnkeyedEncoder::nestedKeyed() const {
  return nextEncoder().keyed();
}

UnkeyedEncoder UnkeyedEncoder::nestedUnkeyed() const {
  return nextEncoder().unkeyed();
}

}  // namespace lumora::host
