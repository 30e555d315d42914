// Makes the engine a session drives: online against a web service, or
// offline over a region package loaded into the engine's tile store.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <lumora/platform/common/expected.hpp>
#include "samples/sample_options.hpp"
#include "samples/search_session.hpp"

namespace sample {

// The service at `baseUrl`, with the token of kAccessTokenVariable.
lumora::common::Expected<void, std::string> attachOnlineEngine(SearchSession& session,
                                                               const std::string& baseUrl,
                                                               const Environment& getenv);

// Loads the package in `region` (tile progress on stderr) through the
// engine's offline manager and switches the engine to offline search.
lumora::common::Expected<void, std::string> attachOfflineEngine(SearchSession& session,
                                                                const std::filesystem::path& region,
                                                                const Environment& getenv);

}  // namespace sample
