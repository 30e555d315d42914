// The answer to one request: the request, its results or why there are none,
// and the service's answer identifier.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "core/options.hpp"
#include "core/search_result.hpp"

namespace lumora::search {

struct SearchResponse {
  RequestOptions request;
  Expected<std::vector<SearchResult>> results{std::vector<SearchResult>{}};
  std::string responseUUID;
  bool operator==(const SearchResponse&) const = default;
};

using SearchCallback = std::function<void(SearchResponse)>;
using CategoriesCallback = std::function<void(Expected<std::vector<Category>>)>;
using FeedbackEventCallback = std::function<void(std::string)>;
using VoidCallback = std::function<void()>;

}  // namespace lumora::search
