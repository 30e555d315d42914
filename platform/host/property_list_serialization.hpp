// Property-list files: a value tree to the binary format (our own writer)
// and back (read through libplist). Reading is bounded: deep nesting,
// oversized input or too many values give a data-corrupted error, never a
// crash.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/common/expected.hpp"
#include "platform/host/coding_error.hpp"
#include "platform/host/property_list_value.hpp"

namespace lumora::host::property_list {

inline constexpr size_t kMaxDepth = 256;
inline constexpr size_t kMaxValues = 1'000'000;
inline constexpr size_t kMaxInputBytes = 64u << 20;

// Dates must lie within 2^31 seconds of 2001-01-01; texts and keys must be
// well-formed UTF-8 without NUL.
common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const PropertyListValue& value);
// Binary format only: the form of record files.
common::Expected<PropertyListValue, DecodingError> readBinary(std::span<const uint8_t> bytes);
// Binary or XML format: configuration files.
common::Expected<PropertyListValue, DecodingError> read(std::span<const uint8_t> bytes);

}  // namespace lumora::host::property_list
