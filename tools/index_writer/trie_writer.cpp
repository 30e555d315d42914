/*
 * Builds a byte trie from the keys, numbers its nodes breadth-first with children in ascending
 * byte order, and adds six sections to the container: the concatenated leaf bytes, each node's key
 * count, each node's incoming byte, the topology bits, each node's ending flag, and the leaf start
 * offsets. Leaves are appended in the map's key order, so leaf k belongs to the k-th key. The
 * per-node vectors share one index, the breadth-first node number.
 */
#include "tools/index_writer/trie_writer.hpp"

#include <deque>
#include <memory>

#include "tools/index_writer/succinct_writer.hpp"

namespace testsupport {

namespace {

struct Node {
  std::map<uint8_t, std::unique_ptr<Node>> children;
  bool ending = false;
  // Keys ending at this node or below it; it is set only by CountKeys, after every key is
  // inserted.
  uint64_t keys = 0;
};

// Post-order sum. For the keys "a" and "ab", node "ab" gets 1, node "a" gets 1 + 1 = 2, and the
// root gets 2.
uint64_t CountKeys(Node& n) {
  n.keys = n.ending ? 1 : 0;
  for (auto& [label, child] : n.children)
    n.keys += CountKeys(*child);
  return n.keys;
}

}  // namespace

void AddTrie(ContainerWriter& out, const std::string& name,
             const std::map<std::string, Bytes>& keys) {
  Node root;
  Bytes leafs;
  // The leading 0 gives n + 1 offsets for n leaves, so leaf k spans offsets k to k + 1. Leaves of
  // 3 and 2 bytes give {0, 3, 5}.
  std::vector<uint64_t> leafOffsets = {0};
  for (const auto& [key, leaf] : keys) {
    Node* n = &root;
    for (char c : key) {
      // operator[] creates an empty slot for a new byte, and the next line fills it. An existing
      // child is reused, so shared prefixes share nodes.
      auto& child = n->children[static_cast<uint8_t>(c)];
      if (!child) child = std::make_unique<Node>();
      n = child.get();
    }
    // An empty key marks the root itself as ending.
    n->ending = true;
    leafs.insert(leafs.end(), leaf.begin(), leaf.end());
    leafOffsets.push_back(leafs.size());
  }
  CountKeys(root);

  Bytes chars;
  // Each node adds a 1 and then one 0 per child, between this leading 0 and the closing 1. A root
  // with children "a" and "b" gives 0 1 0 0 1 1 1.
  Bits topology = {false};
  Bits ending;
  std::vector<uint64_t> sizes;
  std::deque<std::pair<const Node*, uint8_t>> queue = {{&root, 0}};
  while (!queue.empty()) {
    auto [n, label] = queue.front();
    queue.pop_front();
    // The root has no incoming byte and gets label 0, so chars[i] is the label of node i.
    chars.push_back(label);
    ending.push_back(n->ending);
    sizes.push_back(n->keys);
    topology.push_back(true);
    for (const auto& [childLabel, child] : n->children) {
      topology.push_back(false);
      queue.emplace_back(child.get(), childLabel);
    }
  }
  topology.push_back(true);

  ByteWriter size, top, end, offsets;
  WriteCompressedList(size, sizes);
  WriteRsBitVector(top, topology);
  WriteBitVector(end, ending);
  WriteEliasFano(offsets, leafOffsets);
  out.Add(name + "_leafs", leafs)
      .Add(name + "_size", size.Take())
      .Add(name + "_chars", chars)
      .Add(name + "_topology", top.Take())
      .Add(name + "_ending", end.Take())
      .Add(name + "_leafOffsets", offsets.Take());
}

}  // namespace testsupport
