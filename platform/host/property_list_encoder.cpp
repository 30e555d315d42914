#include "lumora/platform/host/property_list_encoder.hpp"

#include "lumora/platform/host/scratch_memory.hpp"
#include "lumora/platform/host/utf8_validation.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <new>

namespace lumora::host {
namespace {

// Most keyed values have a handful of fields, and most lists (coordinates,
// a few words) a few items: room for them at once.
constexpr size_t kFieldsReserved = 8;
constexpr size_t kChildrenReserved = 4;

// Makes the node, when nothing was written into it, a container of this kind;
// one of the other kind or a value written there is the caller's fault.
template <typename Container>
void holdContainer(const Encoder& encoder, EncodingNode& node, size_t reserved,
                   std::string_view kind) {
  if (std::holds_alternative<std::monostate>(node.content)) {
    node.content.emplace<Container>(node.memory()).reserve(reserved);
  }
  if (!std::holds_alternative<Container>(node.content)) {
    encoder.throwInvalidValue(std::string(kind) +
                              " container was asked for where other content was written.");
  }
}

// Key order, deciding on the first byte without a call where it can.
bool keyLess(std::string_view a, std::string_view b) {
  if (!a.empty() && !b.empty() && a.front() != b.front()) {
    return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
  }
  return a < b;
}

// Blocks grow from 16 to 512 nodes: small values stay small, large ones
// fill chunks of scratch memory.
size_t blockSize(size_t index) {
  return size_t{16} << std::min<size_t>(index, 5);
}

// Recent keys remembered by their address: 2^9 of them.
constexpr int kRecentKeyBits = 9;

// What reading a tree costs as a reader counts it: each value and each key
// at every place it is met, and the levels below its top.
struct ReadCost {
  size_t values = 0;
  size_t levels = 0;
  bool within(const ReadCost& limit) const {
    return values <= limit.values && levels <= limit.levels;
  }
};

// Adds the cost of `value`, met `level` levels below the top; stops
// counting once past `limit`.
void addReadCost(const PropertyListValue& value, size_t level, ReadCost& cost,
                 const ReadCost& limit) {
  ++cost.values;
  cost.levels = std::max(cost.levels, level);
  if (const auto* array = value.get<PropertyListArray>()) {
    for (const auto& item : *array) {
      if (!cost.within(limit)) return;
      addReadCost(item, level + 1, cost, limit);
    }
  } else if (const auto* dictionary = value.get<PropertyListDictionary>()) {
    for (const auto& [key, item] : dictionary->entries()) {
      if (!cost.within(limit)) return;
      ++cost.values;
      addReadCost(item, level + 1, cost, limit);
    }
  }
}

void addReadCost(const EncodingNode& node, size_t level, ReadCost& cost, const ReadCost& limit) {
  if (const auto* value = std::get_if<PropertyListValue>(&node.content)) {
    addReadCost(*value, level, cost, limit);
    return;
  }
  ++cost.values;
  cost.levels = std::max(cost.levels, level);
  if (const auto* children = std::get_if<EncodingNode::Children>(&node.content)) {
    for (const EncodingNode* child : *children) {
      if (!cost.within(limit)) return;
      addReadCost(*child, level + 1, cost, limit);
    }
  } else if (const auto* fields = std::get_if<EncodingNode::Fields>(&node.content)) {
    for (const auto& [key, child] : *fields) {
      if (!cost.within(limit)) return;
      ++cost.values;
      addReadCost(*child, level + 1, cost, limit);
    }
  }
}

}  // namespace

PropertyListValue EncodingNode::finish() const {
  if (const auto* value = std::get_if<PropertyListValue>(&content)) return *value;
  if (const auto* text = std::get_if<Text>(&content)) return std::string(text->bytes);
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
      dictionary.set(std::string(key), child->finish());
  }
  return PropertyListValue(std::move(dictionary));
}

// Nodes are made one by one in blocks of the memory, which outlives them.
struct EncodingNode::Blocks {
  ScratchMemory memory;
  // Each block's first node and how many of its nodes were made.
  std::vector<std::pair<EncodingNode*, size_t>> list;
  // The copies of recent keys, by the address they were given at: codings
  // name their keys with literals, so each record reuses the same copies.
  std::array<std::pair<const char*, std::string_view>, size_t{1} << kRecentKeyBits> keys{};
  std::vector<CodingPath> repairedTexts;
  // The copies of repaired keys and the keys they were made from.
  std::vector<std::pair<const char*, std::string>> repairedKeys;

  Blocks() = default;
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
  ~Blocks() {
    for (const auto& [first, made] : list)
      std::destroy_n(first, made);
  }
};

EncodingNode::EncodingNode() = default;

EncodingNode::~EncodingNode() {
  // The root's lists live in the memory that its blocks free.
  content.emplace<std::monostate>();
}

EncodingNode::Blocks& EncodingNode::rootBlocks() {
  if (!root_->blocks_) root_->blocks_ = std::make_unique<Blocks>();
  return *root_->blocks_;
}

std::pmr::memory_resource* EncodingNode::memory() {
  return &rootBlocks().memory;
}

EncodingNode* EncodingNode::newChild() {
  Blocks& blocks = rootBlocks();
  if (blocks.list.empty() || blocks.list.back().second == blockSize(blocks.list.size() - 1)) {
    const size_t size = blockSize(blocks.list.size());
    void* first = blocks.memory.allocate(size * sizeof(EncodingNode), alignof(EncodingNode));
    blocks.list.emplace_back(static_cast<EncodingNode*>(first), 0);
  }
  auto& [first, made] = blocks.list.back();
  EncodingNode* child = new (first + made) EncodingNode();
  ++made;
  child->parent = this;
  child->root_ = root_;
  return child;
}

std::string_view EncodingNode::keep(std::string_view text) {
  if (text.empty()) return {};
  auto* copy = static_cast<char*>(rootBlocks().memory.allocate(text.size(), 1));
  std::copy(text.begin(), text.end(), copy);
  return {copy, text.size()};
}

std::string_view EncodingNode::keepKey(std::string_view key) {
  auto& keys = rootBlocks().keys;
  const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key.data()));
  auto& [source, copy] = keys[(address * 0x9E3779B97F4A7C15) >> (64 - kRecentKeyBits)];
  if (source != key.data() || copy != key) {
    source = key.data();
    copy = keep(key);
  }
  return copy;
}

std::string_view EncodingNode::keepText(std::string_view text) {
  if (isValidUtf8(text)) return keep(text);
  const std::string_view repaired = keep(replacingInvalidUtf8(text));
  rootBlocks().repairedTexts.push_back(path());
  return repaired;
}

std::string_view EncodingNode::keepRepairedKey(std::string_view key) {
  const std::string_view repaired = keep(replacingInvalidUtf8(key));
  CodingPath where = path();
  where.push_back(CodingKey::key(std::string(repaired)));
  Blocks& blocks = rootBlocks();
  blocks.repairedTexts.push_back(std::move(where));
  blocks.repairedKeys.emplace_back(repaired.data(), key);
  return repaired;
}

std::optional<std::string_view> EncodingNode::keyBeforeRepair(std::string_view key) {
  for (const auto& [copy, original] : rootBlocks().repairedKeys)
    if (copy == key.data()) return original;
  return std::nullopt;
}

std::vector<CodingPath>& EncodingNode::repairedTexts() {
  return rootBlocks().repairedTexts;
}

CodingPath EncodingNode::path() const {
  CodingPath path;
  for (const EncodingNode* node = this; node->parent; node = node->parent) {
    const auto& siblings = node->parent->content;
    if (const auto* fields = std::get_if<Fields>(&siblings)) {
      // A node whose key was written again is no longer among the fields.
      const auto at = std::find_if(fields->begin(), fields->end(),
                                   [node](const auto& field) { return field.second == node; });
      if (at != fields->end()) path.push_back(CodingKey::key(std::string(at->first)));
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
  holdContainer<EncodingNode::Fields>(*this, *node_, kFieldsReserved, "A keyed");
  return KeyedEncoder(*node_);
}

UnkeyedEncoder Encoder::unkeyed() const {
  holdContainer<EncodingNode::Children>(*this, *node_, kChildrenReserved, "An unkeyed");
  return UnkeyedEncoder(*node_);
}

SingleValueEncoder Encoder::singleValue() const {
  return SingleValueEncoder(*this);
}

void Encoder::encodeValue(PropertyListValue value) const {
  requireNothingWritten();
  node_->content = std::move(value);
}

void Encoder::encodeText(std::string_view text) const {
  requireNothingWritten();
  node_->content = EncodingNode::Text{node_->keepText(text)};
}

void Encoder::requireReadableAsElement() const {
  // A list's element lies one level below the list.
  const ReadCost limit{property_list::kMaxElementValues, property_list::kMaxDepth - 1};
  ReadCost cost;
  addReadCost(*node_, 0, cost, limit);
  if (cost.values > limit.values) {
    throwInvalidValue("More than " + std::to_string(limit.values) +
                      " values, more than a property list reader takes of one element.");
  }
  if (cost.levels > limit.levels) {
    throwInvalidValue("Nested deeper than a property list reader takes.");
  }
}

void Encoder::requireNothingWritten() const {
  if (!std::holds_alternative<std::monostate>(node_->content)) {
    throwInvalidValue("A value was written twice into one place.");
  }
}

void Encoder::throwInvalidValue(std::string message) const {
  throw EncodingError{node_->path(), std::move(message)};
}

Encoder KeyedEncoder::encoderFor(std::string_view key) const {
  auto& fields = this->fields();
  const auto find = [&fields](std::string_view k) {
    return std::lower_bound(
        fields.begin(), fields.end(), k,
        [](const auto& field, std::string_view wanted) { return keyLess(field.first, wanted); });
  };
  auto at = find(key);
  if (at != fields.end() && at->first == key) {
    // Written again, the last value stands; but not over the value of a
    // key that repair made equal to this one.
    if (node_->keyBeforeRepair(at->first)) throwKeysMerged(at->first);
  } else if (isValidUtf8(key)) {
    at = fields.emplace(at, node_->keepKey(key), nullptr);
  } else {
    // Keys are mostly the codings' own names; one from data may need
    // repair, and must then not meet another key.
    const std::string_view repaired = node_->keepRepairedKey(key);
    at = find(repaired);
    if (at == fields.end() || at->first != repaired) {
      at = fields.emplace(at, repaired, nullptr);
    } else if (node_->keyBeforeRepair(at->first) != key) {
      throwKeysMerged(repaired);
    }
  }
  at->second = node_->newChild();
  return Encoder(*at->second);
}

void KeyedEncoder::throwKeysMerged(std::string_view key) const {
  CodingPath where = node_->path();
  where.push_back(CodingKey::key(std::string(key)));
  throw EncodingError{std::move(where),
                      "Keys that differ only in bytes that are not UTF-8 would become one: a "
                      "value would be lost."};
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
