// One of the application's own places, as the user-record layers keep it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/enums.hpp"
#include "model/geometry.hpp"
#include "model/search_result.hpp"

namespace lumora::search {

struct UserRecord {
  std::string id;
  std::string name;
  std::optional<Point> center;
  std::optional<SearchAddress> address;
  std::optional<std::vector<std::string>> categories;
  std::optional<std::vector<std::string>> indexTokens;
  ResultType fromType = ResultType::Unknown;
  bool operator==(const UserRecord&) const = default;
};

}  // namespace lumora::search
