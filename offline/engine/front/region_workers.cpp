/*
 * Constructs both worker kinds. Each search is built over its worker's context, which is declared
 * first and so initialized first, shares the given set cache, and is warmed before use.
 */
#include "lumora/offline/engine/front/region_workers.hpp"

namespace api {

WorkerPlaces::WorkerPlaces(std::shared_ptr<search::AdmBoundariesContext> context,
                           const search::SetCache& sets)
    : Worker(context->GetMeta().countryCodesText),
      context_(std::move(context)),
      search_(*context_, sets) {
  search_.Warm();
}

WorkerAddr::WorkerAddr(int fd, const std::string& name,
                       std::shared_ptr<search::AdmBoundariesContext> parent,
                       const search::SetCache& sets)
    : Worker(name), context_(std::move(parent), fd, name), search_(context_, sets) {
  search_.Warm();
}

}  // namespace api
