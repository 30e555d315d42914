#include "api/facades/reporter_user_agent.hpp"

#include "api/engines/service_provider.hpp"

namespace LumoraSearch {

// The engines ask for their reporter with the same text, so a facade and
// the engine it owns share one reporter.
std::string reporterUserAgent() {
  return kEngineUserAgent;
}

}  // namespace LumoraSearch
