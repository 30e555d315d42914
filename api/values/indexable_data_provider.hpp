// A data layer that engines link to a core user-record layer: it answers for
// one data-layer identifier, resolves its own suggestions, and accepts the
// interactor through which it pushes its records.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lumora/api/values/records_provider_interactor.hpp"
#include "lumora/api/values/search_suggestion.hpp"

namespace LumoraSearch {

class IndexableDataResolver {
 public:
  virtual ~IndexableDataResolver() = default;
  // The data-layer identifier this resolver answers for; fixed per type.
  virtual std::string providerIdentifier() const = 0;
  // The completion is called once, on any thread, with the full result or
  // with none.
  using ResolveCompletion = std::function<void(std::shared_ptr<SearchResult>)>;
  virtual void resolve(const std::shared_ptr<SearchResultSuggestion>& suggestion,
                       ResolveCompletion completion) = 0;
};

class IndexableDataProvider : public IndexableDataResolver {
 public:
  virtual void registerProviderInteractor(
      std::shared_ptr<RecordsProviderInteractor> interactor) = 0;
};

}  // namespace LumoraSearch
