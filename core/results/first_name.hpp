// The name of a result in its first language, which is what user records are
// compared with; a result without names has the empty name.
#pragma once

#include <string>

#include "lumora/model/search_result.hpp"

namespace lumora::search {

inline const std::string& firstName(const SearchResult& result) {
  static const std::string kNone;
  return result.names.empty() ? kNone : result.names.front();
}

}  // namespace lumora::search
