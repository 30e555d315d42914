// api/feedback: feedback events, the feedback and events managers, and the
// library's identity.
//
// How the library names itself: its version, the user agent that every core
// engine sends, and the longer default user agent naming the application and
// the system, which the activity reporter sends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumora/platform/host/bundle_configuration.hpp"
#include "lumora/platform/host/process_info.hpp"

namespace LumoraSearch {

inline constexpr const char* lumoraQuestraVersion = "1.0.0-rc.8";
inline constexpr const char* kEngineUserAgent = "questra-ios/1.0.0-rc.8";

// What the default user agent is made of.
struct UserAgentSources {
  std::shared_ptr<const lumora::host::BundleConfiguration> configuration;
  std::vector<std::string> arguments;
  lumora::host::OperatingSystemVersion systemVersion;

  // The main bundle's configuration and this process's facts, read now.
  static UserAgentSources current();
};

// "iOS " and the system version's three numbers, e.g. "iOS 17.5.0".
std::string operatingSystemVersionString(const lumora::host::OperatingSystemVersion& version);

// "<executable>/<short version> (<bundle id>; build:<build>; <system>)
// LumoraQuestra-iOS/<version>", each missing part "Unknown".
std::string makeDefaultUserAgent(const UserAgentSources& sources);

// Built on first read, once per process; later reads give the same text.
const std::string& defaultUserAgent();

}  // namespace LumoraSearch
