// What every suggestion and result made from a core answer keeps: the whole
// answer and its own core result, so that engines can select, retrieve and
// give feedback on it later.
#pragma once

#include <memory>

#include "lumora/api/values/core_search_response_protocol.hpp"
#include "lumora/api/values/search_request_options.hpp"

namespace LumoraSearch {

struct CoreSearchResultResponse {
  std::shared_ptr<const CoreSearchResponseProtocol> coreResponse;
  std::shared_ptr<const CoreSearchResultProtocol> coreResult;
};

class CoreResponseProvider {
 public:
  virtual ~CoreResponseProvider() = default;
  virtual const CoreSearchResultResponse& originalResponse() const = 0;
  // The query and proximity of the answer's request, made anew on each read.
  SearchRequestOptions coreSearchRequest() const;
};

}  // namespace LumoraSearch
