// One core answer as the public layer reads it: the request, the results or
// the public error they map to, and the answer's identifier.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/values/core_search_result_protocol.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/model/options.hpp"
#include "lumora/platform/common/expected.hpp"

namespace LumoraSearch {

class CoreSearchEngineProtocol;

using CoreResults = std::vector<std::shared_ptr<const CoreSearchResultProtocol>>;

class CoreSearchResponseProtocol {
 public:
  virtual ~CoreSearchResponseProtocol() = default;
  virtual const lumora::search::RequestOptions& request() const = 0;
  // Mapped anew on each read (and logged again for internal errors and
  // cancellations).
  virtual lumora::common::Expected<CoreResults, SearchError> results() const = 0;
  virtual const std::string& responseUUID() const = 0;
  // The engine that gave the answer, held weakly; none for an answer that no
  // engine gave.
  virtual std::optional<std::weak_ptr<CoreSearchEngineProtocol>> answeringEngine() const {
    return std::nullopt;
  }
};

}  // namespace LumoraSearch
