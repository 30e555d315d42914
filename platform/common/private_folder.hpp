// Folders that hold this user's data: each one made on the way is readable by
// the user alone.
#pragma once

#include <filesystem>
#include <system_error>

namespace lumora::common {

// Makes `folder` and its missing parents with mode 0700; folders that already
// exist keep their mode. Returns the first failure.
std::error_code createPrivateFolders(const std::filesystem::path& folder);

}  // namespace lumora::common
