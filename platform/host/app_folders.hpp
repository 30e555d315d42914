// Where the application's files live on Linux: user defaults under
// $XDG_CONFIG_HOME/<app-id>/ and Application Support under
// $XDG_DATA_HOME/<app-id>/, with the XDG fall-backs below $HOME.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/private_folder.hpp"
#include "lumora/platform/host/platform_error.hpp"

namespace lumora::host {

struct AppFolders {
  static constexpr const char* kDefaultApplicationId = "LumoraSearch";

  std::filesystem::path configFolder;
  std::filesystem::path dataFolder;

  // Reads the environment through `getenv` (tests pass their own). An app id
  // must be one plain path segment: not empty, not "." or "..", no "/" and
  // no NUL. The base folders follow common::xdgBaseFolder.
  using Environment = common::Environment;
  static common::Expected<AppFolders, PlatformError> resolve(std::string_view applicationId,
                                                             const Environment& getenv);

  static bool isValidApplicationId(std::string_view applicationId);

  // The process's folders, for the application id the host set (by default
  // kDefaultApplicationId); resolved anew at each call.
  static common::Expected<AppFolders, PlatformError> current();
  static bool setApplicationId(std::string applicationId);
  static std::string applicationId();
};

}  // namespace lumora::host
