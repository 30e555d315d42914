// The binary property-list writer's second entry: the encoder's tree
// written as it stands, without first copying it into a value tree. The
// value-tree entry is `property_list::writeBinary` beside the reader.
#pragma once

#include <cstdint>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/coding_error.hpp"

namespace lumora::host {
struct EncodingNode;
}

namespace lumora::host::property_list {

// As `writeBinary` of the value tree that `root.finish()` would give.
common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const EncodingNode& root);

}  // namespace lumora::host::property_list
