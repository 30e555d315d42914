#include "offline/engine/front/region_workers.hpp"

namespace api {

WorkerPlaces::WorkerPlaces(std::shared_ptr<search::AdmBoundariesContext> context)
    : Worker(context->GetMeta().countryCodesText),
      context_(std::move(context)),
      search_(*context_) {
  search_.Warm();
}

WorkerAddr::WorkerAddr(int fd, const std::string& name,
                       std::shared_ptr<search::AdmBoundariesContext> parent)
    : Worker(name), context_(std::move(parent), fd, name), search_(context_) {
  search_.Warm();
}

}  // namespace api
