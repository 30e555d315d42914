#include "lumora/core/results/user_result_entry.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "lumora/core/results/first_name.hpp"

namespace lumora::search {
namespace {

// Closer than this on both axes, in degrees, two user-record results of one
// name are the same place.
constexpr double kSamePlaceDegrees = 1e-6;

const UserRecordMatch& foundOf(const FoundRecord& record,
                               std::span<const PreparedUserRecords> lists) {
  return lists[record.list].found[record.index];
}

bool samePlace(const UserResultKey& a, const UserResultKey& b) {
  const Point p = a.center.value_or(Point{});
  const Point q = b.center.value_or(Point{});
  return std::abs(p.x - q.x) < kSamePlaceDegrees && std::abs(p.y - q.y) < kSamePlaceDegrees &&
         a.name == b.name;
}

}  // namespace

UserResultKey keyOf(const UserResultEntry& entry, std::span<const PreparedUserRecords> lists) {
  if (const auto* made = std::get_if<MadeUserResult>(&entry)) {
    const SearchResult& result = **made;
    return {result.id, result.userRecordPriority, result.center, firstName(result)};
  }
  const auto* ahead = std::get_if<MadeAheadRecord>(&entry);
  const UserRecordMatch& found =
      foundOf(ahead ? ahead->record : std::get<FoundRecord>(entry), lists);
  return {found.record->id, found.priority, found.record->center, found.record->name};
}

void orderByPriority(std::vector<UserResultEntry>& entries,
                     std::span<const PreparedUserRecords> lists) {
  // Sorted as (priority, position) keys, which keep equal priorities in list
  // order and compare without reaching into the records.
  std::vector<std::pair<int64_t, uint32_t>> keys(entries.size());
  for (size_t i = 0; i < entries.size(); ++i)
    keys[i] = {-int64_t{keyOf(entries[i], lists).priority}, static_cast<uint32_t>(i)};
  if (std::is_sorted(keys.begin(), keys.end())) return;
  std::sort(keys.begin(), keys.end());
  std::vector<UserResultEntry> ordered;
  ordered.reserve(entries.size());
  for (const auto& key : keys)
    ordered.push_back(std::move(entries[key.second]));
  entries = std::move(ordered);
}

void dropNearDuplicates(std::vector<UserResultEntry>& entries,
                        std::span<const PreparedUserRecords> lists) {
  // Only results of one name can be alike, so each name's results are
  // compared among themselves: grouped by the name's hash, in list order.
  const size_t count = entries.size();
  std::vector<std::pair<size_t, size_t>> byName(count);
  for (size_t i = 0; i < count; ++i)
    byName[i] = {std::hash<std::string_view>()(keyOf(entries[i], lists).name), i};
  std::sort(byName.begin(), byName.end());
  std::vector<bool> dropped(count);
  for (size_t begin = 0, end = 0; begin < count; begin = end) {
    for (end = begin + 1; end < count && byName[end].first == byName[begin].first; ++end) {
      const UserResultKey later = keyOf(entries[byName[end].second], lists);
      for (size_t earlier = begin; earlier < end; ++earlier) {
        const size_t at = byName[earlier].second;
        if (!dropped[at] && samePlace(keyOf(entries[at], lists), later)) {
          dropped[byName[end].second] = true;
          break;
        }
      }
    }
  }
  size_t kept = 0;
  for (size_t i = 0; i < count; ++i) {
    if (dropped[i]) continue;
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

}  // namespace lumora::search
