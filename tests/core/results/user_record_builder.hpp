// Short ways to write the user records that the tests store and look up.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/user_record.hpp"

namespace lumora::search {

// Builds UserRecord values for tests. userRecord sets the id, the name and an optional center.
// Each with… helper takes a record by value, replaces one field and returns the record, so calls
// nest, for example withType(withTokens(userRecord("a", "A"), {"x"}), type). Fields that no helper
// sets keep UserRecord's defaults.
inline UserRecord userRecord(std::string id, std::string name,
                             std::optional<Point> center = std::nullopt) {
  UserRecord record;
  record.id = std::move(id);
  record.name = std::move(name);
  record.center = center;
  return record;
}

inline UserRecord withTokens(UserRecord record, std::vector<std::string> tokens) {
  record.indexTokens = std::move(tokens);
  return record;
}

inline UserRecord withCategories(UserRecord record, std::vector<std::string> categories) {
  record.categories = std::move(categories);
  return record;
}

inline UserRecord withAddress(UserRecord record, SearchAddress address) {
  record.address = std::move(address);
  return record;
}

inline UserRecord withType(UserRecord record, ResultType type) {
  record.fromType = type;
  return record;
}

}  // namespace lumora::search
