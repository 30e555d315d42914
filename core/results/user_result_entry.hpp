// A user-record result on its way to the response, as the response builder
// holds it until it knows which reach the response, and the two steps that
// put such entries in answer order: ordering by layer priority and dropping
// near-duplicates. Found records are named by their place in the lists the
// builder was given, so entries stay small to sort and move.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lumora/core/results/prepared_user_records.hpp"
#include "lumora/model/geometry.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search {

// A found record whose result is not made yet: which list holds it, and where
// in that list's `found`.
struct FoundRecord {
  uint32_t list = 0;
  uint32_t index = 0;
};

// A found record whose result was made ahead, at `result` in its list's
// `results`.
struct MadeAheadRecord {
  FoundRecord record;
  uint32_t result = 0;
};

// A result already made: given in full, or a server result standing for a
// record.
using MadeUserResult = std::unique_ptr<SearchResult>;

using UserResultEntry = std::variant<FoundRecord, MadeAheadRecord, MadeUserResult>;

// What an entry is ordered and compared by, read where it lies.
struct UserResultKey {
  const std::string& id;
  int32_t priority;
  const std::optional<Point>& center;
  // The name in the first language, which user records are compared by.
  const std::string& name;
};

UserResultKey keyOf(const UserResultEntry& entry, std::span<const PreparedUserRecords> lists);

// Highest layer priority first; equal priorities keep their order.
void orderByPriority(std::vector<UserResultEntry>& entries,
                     std::span<const PreparedUserRecords> lists);

// Keeps the first of entries at the same place under the same name: closer
// than a millionth of a degree on both axes (no centre counts as 0,0) to one
// that is kept.
void dropNearDuplicates(std::vector<UserResultEntry>& entries,
                        std::span<const PreparedUserRecords> lists);

}  // namespace lumora::search
