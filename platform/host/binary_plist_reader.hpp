// The binary property-list reader: a value tree straight from the bytes, in
// time and memory in proportion to their size. Shared objects are copied
// out at each reference, so a list's cost is that of its expanded graph: a
// first walk visits each container once, with bounded depth, keeping state
// only for the containers the root reaches (not for every object the
// trailer declares), and refuses cycles, references out of range, unknown
// objects, malformed text and graphs whose expanded values, texts or depth
// pass the limits; only then is the tree built. A root array may be built
// one element at a time, so that a long list never holds its whole tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/property_list_value.hpp"

namespace lumora::host::property_list {

// What a graph may expand to once shared objects are copied out.
struct ReadBudget {
  size_t values;
  // Of texts and data.
  size_t textBytes;
  // Each array or dictionary in a root array (a record) counts as this many
  // values more: what holding it costs beyond its values.
  size_t valuesPerElement = 0;
  // The most values one element of a root array may expand to.
  size_t elementValues = SIZE_MAX;
};

// The furthest a date lies from 2001-01-01, in seconds either way: its
// microseconds fit in 64 bits. Any date within is read and written.
inline constexpr double kMaxDateSeconds = 9.0e12;

// Whether the bytes open as a binary list does ("bplist00").
bool hasBinaryHeader(std::span<const uint8_t> bytes);

// Nothing when readBinaryElements would read the list, its root an array,
// within the limits; else why not.
std::optional<std::string> checkBinaryElements(std::span<const uint8_t> bytes, size_t maxDepth,
                                               ReadBudget budget);

// The value tree of a list within the limits; else why not. As
// other readers of the format do, a text keeps its NUL characters, a UTF-16
// surrogate without its pair reads as U+FFFD, and of a key repeated in a
// dictionary the last entry stands.
common::Expected<PropertyListValue, std::string> readBinaryTree(std::span<const uint8_t> bytes,
                                                                size_t maxDepth, ReadBudget budget);

// One element of a root array, its position and the array's size; false
// when the rest is not wanted (the list as a whole was checked before).
using ElementVisitor =
    std::function<bool(size_t index, size_t count, const PropertyListValue& element)>;

// As readBinaryTree, without building a root array whole: each element's
// tree goes to `each` in turn and is dropped after, and nothing is returned.
// When the root is not an array, the root: a dictionary without its
// entries, which the budget would not bound, any other value whole.
common::Expected<std::optional<PropertyListValue>, std::string> readBinaryElements(
    std::span<const uint8_t> bytes, size_t maxDepth, ReadBudget budget, const ElementVisitor& each);

}  // namespace lumora::host::property_list
