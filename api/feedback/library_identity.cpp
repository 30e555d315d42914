/*
 * Builds the library's default user agent from the bundle configuration, the process arguments and
 * the system version. makeDefaultUserAgent takes its sources as a parameter, so a caller can pass
 * any set of sources. defaultUserAgent builds the text once per process from
 * UserAgentSources::current and returns the same text afterwards.
 */
#include "lumora/api/feedback/library_identity.hpp"

#include <mutex>

namespace LumoraSearch {
namespace {

constexpr const char* kUnknown = "Unknown";

// The last non-empty "/"-separated part of the program's path.
std::optional<std::string> programName(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  const std::string& path = arguments.front();
  // Trailing slashes are skipped first. For "/usr/bin/app/", end lands on the final "p", the slash
  // before "app" is found, and "app" is returned. An empty path or one made only of slashes gives
  // nothing.
  const size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return std::nullopt;
  const size_t slash = path.rfind('/', end);
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end + 1 - start);
}

std::string configurationText(const UserAgentSources& sources, const char* key) {
  if (!sources.configuration) return kUnknown;
  return sources.configuration->string(key).value_or(kUnknown);
}

}  // namespace

UserAgentSources UserAgentSources::current() {
  return {lumora::host::BundleConfiguration::main(), lumora::host::ProcessInfo::arguments(),
          lumora::host::ProcessInfo::operatingSystemVersion()};
}

std::string operatingSystemVersionString(const lumora::host::OperatingSystemVersion& version) {
  return "iOS " + std::to_string(version.majorVersion) + "." +
         std::to_string(version.minorVersion) + "." + std::to_string(version.patchVersion);
}

std::string makeDefaultUserAgent(const UserAgentSources& sources) {
  std::optional<std::string> executable;
  // The bundle's executable name wins; the program path is used only when the configuration is
  // absent or lacks that key.
  if (sources.configuration) executable = sources.configuration->string("CFBundleExecutable");
  if (!executable) executable = programName(sources.arguments);
  return executable.value_or(kUnknown) + "/" +
         configurationText(sources, "CFBundleShortVersionString") + " (" +
         configurationText(sources, "CFBundleIdentifier") +
         "; build:" + configurationText(sources, "CFBundleVersion") + "; " +
         operatingSystemVersionString(sources.systemVersion) + ") LumoraQuestra-iOS/" +
         lumoraQuestraVersion;
}

const std::string& defaultUserAgent() {
  static std::once_flag once;
  // Never destroyed: an engine may still be starting while the process exits.
  static auto& userAgent = *new std::string;
  // Concurrent first readers wait on call_once for the single build, so none sees the text half
  // made.
  std::call_once(once, [] { userAgent = makeDefaultUserAgent(UserAgentSources::current()); });
  return userAgent;
}

}  // namespace LumoraSearch
