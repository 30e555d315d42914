// Finds the places of one category and answers with full results on a queue
// the caller names; no delegate, no state between calls, always online.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/engines/abstract_search_engine.hpp"
#include "lumora/platform/host/dispatch_queue.hpp"

namespace LumoraSearch {

class CategorySearchEngine final : public AbstractSearchEngine,
                                   public std::enable_shared_from_this<CategorySearchEngine> {
 public:
  using Completion = std::function<void(
      lumora::common::Expected<std::vector<std::shared_ptr<SearchResult>>, SearchError>)>;

  // Fails, with the message logged, when no token is given or stored.
  static lumora::common::Expected<std::shared_ptr<CategorySearchEngine>, AccessTokenNotFound>
  create(EngineSetup setup = {});

  // The completion runs once, asynchronously, on `completionQueue`.
  void search(std::string categoryName, std::optional<SearchOptions> options,
              std::shared_ptr<lumora::host::DispatchQueue> completionQueue, Completion completion);

 private:
  CategorySearchEngine(const std::string& accessToken, EngineSetup setup)
      : AbstractSearchEngine(accessToken, std::move(setup), "LumoraSearch.CategorySearchEngine") {}

  std::weak_ptr<AbstractSearchEngine> weakEngine() override { return weak_from_this(); }

  void processResponse(const std::shared_ptr<const CoreSearchResponseProtocol>& response,
                       std::shared_ptr<lumora::host::DispatchQueue> completionQueue,
                       Completion completion);
};

}  // namespace LumoraSearch
