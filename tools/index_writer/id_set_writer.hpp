// Codes id sets as trie leaves: bitmap, delta list, Rice-coded list or link.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/index_writer/byte_writer.hpp"

namespace testsupport {

Bytes BitmapSet(const std::vector<uint32_t>& sortedIds);
Bytes DeltaSet(const std::vector<uint32_t>& sortedIds);
Bytes RiceSet(const std::vector<uint32_t>& sortedIds, uint8_t k);
Bytes LinkSet(uint32_t leaf);

}  // namespace testsupport
