// Folders that hold this user's data: where the XDG rules put them, and each
// one made on the way readable by the user alone.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>

namespace lumora::common {

// Reads one environment variable; tests pass their own.
using Environment = std::function<const char*(const char*)>;
const Environment& processEnvironment();

// The base folder that the XDG variable `variable` names, else
// $HOME/`belowHome`. A value that is not an absolute path counts as unset,
// as the XDG rules say; nothing when neither gives one.
std::optional<std::filesystem::path> xdgBaseFolder(
    const char* variable, const char* belowHome, const Environment& getenv = processEnvironment());

// Makes `folder` and its missing parents with mode 0700; folders that already
// exist keep their mode. Returns the first failure.
std::error_code createPrivateFolders(const std::filesystem::path& folder);

}  // namespace lumora::common
