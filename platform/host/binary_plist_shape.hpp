// A check of a binary property list's object graph before libplist reads
// it: libplist follows references recursively and copies each shared
// object again, so deep nesting overflows its stack and a few shared arrays
// multiply into billions of values; it also aborts on text holding U+0000.
// The check walks the graph once, with bounded depth, and refuses cycles,
// references out of range, malformed text and graphs whose expanded values,
// texts or depth pass the limits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumora::host::property_list {

// What a graph may expand to once shared objects are copied out.
struct ReadBudget {
  size_t values;
  // Of texts and data.
  size_t textBytes;
};

// Nothing when the graph is within the limits; else why not.
std::optional<std::string> checkBinaryShape(std::span<const uint8_t> bytes, size_t maxDepth,
                                            ReadBudget budget);

}  // namespace lumora::host::property_list
