// Property-list files: a value tree to the binary format and back (our own
// writer and reader), and XML configuration files read through libplist.
// Reading is bounded: deep nesting, oversized input or more values or text
// than the fixed ceilings give a data-corrupted error, never a crash.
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

// What reading a list may cost, whatever its size and however much it
// shares (a shared object is copied out at each reference): fixed ceilings,
// so that whatever a file at the size cap holds is read within a bounded
// memory and time, and whatever a writer checked against them reads back.
// A record file (a root array, one record at a time): at most 8 Mi values,
// each record counted as 16 more (what holding it costs), none of more than
// 65,536, and 64 MiB of text and data. A value read into a record takes at
// most about 80 bytes (a word of a set), so the most values stay well under
// 1 GiB; 21,000 history records with a weekly schedule (380 values) fit.
inline constexpr size_t kMaxValues = 8u << 20;
inline constexpr size_t kValuesPerElement = 16;
inline constexpr size_t kMaxElementValues = 1u << 16;
inline constexpr size_t kMaxTextBytes = 64u << 20;
inline constexpr ReadBudget kRecordFileBudget{kMaxValues, kMaxTextBytes, kValuesPerElement,
                                              kMaxElementValues};
// A tree built whole (settings, configuration) costs more per value: fewer
// values, the rest alike, so a list read whole reads a record at a time too.
inline constexpr size_t kMaxTreeValues = 2u << 20;
inline constexpr ReadBudget kTreeBudget{kMaxTreeValues, kMaxTextBytes, kValuesPerElement,
                                        kMaxElementValues};

// Dates must lie within `kMaxDateSeconds` of 2001-01-01, each written as the
// real that reads back as it where one does; texts and keys must be
// well-formed UTF-8, NUL included.
common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const PropertyListValue& value);
// Why a binary list would not be read back as a record file (its size, its
// root, or what reading it costs), or nothing: exactly what
// readBinaryElements refuses, found by walking the list. A list written an
// element at a time (BinaryListWriter) is known to pass as it is written.
std::optional<std::string> whyNotReadBack(std::span<const uint8_t> binary);
// Binary format only, built whole within the tree's ceiling.
common::Expected<PropertyListValue, DecodingError> readBinary(std::span<const uint8_t> bytes);
// Record files: as readBinary within the record-file budget, with a root
// array's elements built one at a time and given to `each` (see
// readBinaryElements).
common::Expected<std::optional<PropertyListValue>, DecodingError> readBinaryElements(
    std::span<const uint8_t> bytes, const ElementVisitor& each);
// Binary or XML format: configuration files.
common::Expected<PropertyListValue, DecodingError> read(std::span<const uint8_t> bytes);

}  // namespace lumora::host::property_list
