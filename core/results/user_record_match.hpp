// A user record that a server result stands for, and how the response builder
// asks for one, so that it needs no knowledge of the layers that hold them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lumora/model/search_result.hpp"
#include "lumora/model/user_record.hpp"

namespace lumora::search {

// A found record with the layer that holds it; empty when nothing was found.
struct UserRecordMatch {
  const UserRecord* record = nullptr;
  std::string layerName;
  int32_t priority = 0;
};

// The best user-record match of a server result.
using UserRecordFinder = std::function<UserRecordMatch(const SearchResult&)>;

}  // namespace lumora::search
