// Where the application's files live on Linux: user defaults under
// $XDG_CONFIG_HOME/<app-id>/ and Application Support under
// $XDG_DATA_HOME/<app-id>/, with the XDG fall-backs below $HOME. Each folder
// stands on its own variable: a service that sets only XDG_DATA_HOME keeps
// its records there while its settings have no folder.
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

  // A folder, or why there is none (naming the variables that would give it).
  using Folder = common::Expected<std::filesystem::path, PlatformError>;
  Folder configFolder;
  Folder dataFolder;

  // Reads the environment through `getenv` (tests pass their own). An app id
  // must be one plain path segment: not empty, not "." or "..", no "/" and
  // no NUL. The base folders follow common::xdgBaseFolder.
  using Environment = common::Environment;
  static AppFolders resolve(std::string_view applicationId, const Environment& getenv);

  static bool isValidApplicationId(std::string_view applicationId);

  // The process's folders, for the application id the host set (by default
  // kDefaultApplicationId); resolved anew at each call.
  static AppFolders current();
  static bool setApplicationId(std::string applicationId);
  static std::string applicationId();
};

}  // namespace lumora::host
