// Property-list files: a value tree to the binary format and back (our own
// writer and reader), and XML configuration files read through libplist.
// Reading is bounded: deep nesting, oversized input or more values than the
// input's size allows give a data-corrupted error, never a crash.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/binary_plist_reader.hpp"
#include "lumora/platform/host/coding_error.hpp"
#include "lumora/platform/host/property_list_value.hpp"

namespace lumora::host::property_list {

inline constexpr size_t kMaxDepth = 256;
inline constexpr size_t kMaxInputBytes = 64u << 20;

// What reading a list may cost: in proportion to its size, as a shared
// object is copied out at each reference and a small file of references to
// one long text would otherwise cost far more than its bytes; and, whatever
// a file's shared objects expand to, no more than the records a file at the
// size cap holds, as our writer or another writes them, take in memory:
// some 200,000 history records of 60 to 80 values each, a record's own
// size (about a kilobyte) counted as 16 values more, and no record of more
// than 65,536 values.
inline constexpr size_t kMinValues = 1u << 16;
inline constexpr size_t kMaxValues = 20u << 20;
inline constexpr size_t kValuesPerElement = 16;
inline constexpr size_t kMaxElementValues = 1u << 16;
inline constexpr size_t kTextBytesPerByte = 16;
inline constexpr size_t kMinTextBytes = 1u << 20;
inline constexpr size_t kMaxTextBytes = 256u << 20;
ReadBudget readBudget(size_t inputBytes);

// Dates must lie within `kMaxDateSeconds` of 2001-01-01, each written as the
// real that reads back as it where one does; texts and keys must be
// well-formed UTF-8, NUL included.
common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const PropertyListValue& value);
// Why a binary list would not be read back (its size, or what reading it
// costs), or nothing: a writer of files checks before it replaces one.
std::optional<std::string> whyNotReadBack(std::span<const uint8_t> binary);
// Binary format only: the form of record files.
common::Expected<PropertyListValue, DecodingError> readBinary(std::span<const uint8_t> bytes);
// As readBinary, with a root array's elements built one at a time and
// given to `each` (see readBinaryElements).
common::Expected<std::optional<PropertyListValue>, DecodingError> readBinaryElements(
    std::span<const uint8_t> bytes, const ElementVisitor& each);
// Binary or XML format: configuration files.
common::Expected<PropertyListValue, DecodingError> read(std::span<const uint8_t> bytes);

}  // namespace lumora::host::property_list
