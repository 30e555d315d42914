// api/engines: the public engines' link to the core, highlights and errors.
//
// The adapters behind the core-link interfaces: the only public code that
// holds core objects (the service provider makes each core engine and hands
// it straight here). Answers are re-posted to the main queue.
#pragma once

#include <memory>
#include <string>

#include "lumora/api/values/core_search_engine_protocol.hpp"
#include "lumora/api/values/core_user_activity_reporter_protocol.hpp"
#include "lumora/core/engine/search_engine.hpp"
#include "lumora/core/telemetry/user_activity_reporter_options.hpp"

namespace LumoraSearch {

// The core response behind the public interface; results keep it alive.
std::shared_ptr<const CoreSearchResponseProtocol> wrapCoreResponse(
    lumora::search::SearchResponse response);

std::shared_ptr<CoreSearchEngineProtocol> makeCoreSearchEngine(
    std::shared_ptr<lumora::search::SearchEngine> engine);

// A new core layer; callers check the priority's range first.
std::shared_ptr<CoreUserRecordsLayerProtocol> createUserLayer(std::string name, int32_t priority);

// The reporter shared by all callers with equal options.
std::shared_ptr<CoreUserActivityReporterProtocol> userActivityReporter(
    lumora::search::UserActivityReporterOptions options);

}  // namespace LumoraSearch
