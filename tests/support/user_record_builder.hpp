// Short ways to write the user records that the tests store and look up,
// and the server results matched against them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lumora/core/results/final_result.hpp"
#include "lumora/model/user_record.hpp"

namespace lumora::search {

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

// A parsed point of interest as a server answer would hold it.
inline FinalResult serverResult(std::string id, std::string name,
                                std::optional<Point> center = std::nullopt) {
  FinalResult result;
  result.id = std::move(id);
  result.types = {ResultType::Poi};
  result.center = center;
  result.setName(std::move(name));
  return result;
}

}  // namespace lumora::search
