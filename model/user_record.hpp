// One of the application's own places, as the user-record layers keep it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lumora/model/enums.hpp"
#include "lumora/model/geometry.hpp"
#include "lumora/model/search_result.hpp"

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
