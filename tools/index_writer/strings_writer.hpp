// Writes the text families: plain strings with offsets, bucketed strings,
// house numbers, and sorted key-value records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tools/index_writer/container_writer.hpp"

namespace testsupport {

// Object i gets texts[i]; nullopt writes offset 0 (no text).
void AddStrings(ContainerWriter& out, const std::string& name,
                const std::vector<std::optional<std::string>>& texts);

// Object texts grouped by the grid's buckets; within a bucket the distinct
// texts must appear in the order of their first use overall.
void AddBucketStrings(ContainerWriter& out, const std::string& name,
                      const std::vector<uint32_t>& firstIds, const std::vector<std::string>& texts);

using HouseNumber = std::variant<uint32_t, std::optional<std::string>>;
void AddHouseNumbers(ContainerWriter& out, const std::string& name,
                     const std::vector<HouseNumber>& numbers, uint8_t width);

Bytes KeyValueRecords(const std::vector<std::pair<uint32_t, uint32_t>>& sorted);

}  // namespace testsupport
