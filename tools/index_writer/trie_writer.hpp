// Writes a succinct byte trie as its six sections; leaves are given already coded.
#pragma once

#include <map>
#include <string>

#include "tools/index_writer/container_writer.hpp"

namespace testsupport {

// Keys in byte order; leaf k is the value of the k-th key.
void AddTrie(ContainerWriter& out, const std::string& name,
             const std::map<std::string, Bytes>& keys);

}  // namespace testsupport
