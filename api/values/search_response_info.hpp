// What an engine publishes after each answer with results: the answer, the
// suggestion whose retrieval it answers, and the options of its request.
#pragma once

#include <memory>

#include "lumora/api/values/core_search_response_protocol.hpp"
#include "lumora/api/values/search_options.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

class SearchResponseInfo {
 public:
  SearchResponseInfo(std::shared_ptr<const CoreSearchResponseProtocol> coreResponse,
                     std::shared_ptr<const SearchSuggestion> suggestion)
      : coreResponse_(std::move(coreResponse)),
        suggestion_(std::move(suggestion)),
        options_(SearchOptions::fromCore(coreResponse_->request().options)) {}

  const std::shared_ptr<const CoreSearchResponseProtocol>& coreResponse() const {
    return coreResponse_;
  }
  const std::shared_ptr<const SearchSuggestion>& suggestion() const { return suggestion_; }
  const SearchOptions& options() const { return options_; }

 private:
  std::shared_ptr<const CoreSearchResponseProtocol> coreResponse_;
  std::shared_ptr<const SearchSuggestion> suggestion_;
  SearchOptions options_;
};

}  // namespace LumoraSearch
