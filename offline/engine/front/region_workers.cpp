#include "offline/engine/front/region_workers.hpp"

namespace api {

WorkerPlaces::WorkerPlaces(std::shared_ptr<search::AdmBoundariesContext> context)
    : Worker(context->GetMeta().countryCodesText), context_(std::move(context)) {}

WorkerAddr::WorkerAddr(int fd, const std::string& name,
                       std::shared_ptr<search::AdmBoundariesContext> parent)
    : Worker(name), parent_(std::move(parent)), container_(fd, name), meta_(container_) {}

}  // namespace api
