// Whole-file writes that never leave a half-written file: a temporary file
// in the same folder, flushed, then renamed over the target.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/host/platform_error.hpp"
#include "lumora/platform/host/regular_file.hpp"

namespace lumora::host {

common::Expected<void, PlatformError> writeFileAtomically(const std::filesystem::path& path,
                                                          std::span<const uint8_t> bytes,
                                                          mode_t mode);
// As writeFileAtomically, with the file written still open.
common::Expected<common::UniqueFd, PlatformError> writeFileAtomicallyKeptOpen(
    const std::filesystem::path& path, std::span<const uint8_t> bytes, mode_t mode);

// As writeFileAtomically, but only over what `path` held when it was last
// seen: nothing, or the very file `expected` names, unchanged. Anything else
// found there when the new file is ready stays in place (an EEXIST error);
// what a writer puts there in the instant between that look and the rename
// is replaced. Gives the file written, still open.
common::Expected<common::UniqueFd, PlatformError> replaceFileIfUnchanged(
    const std::filesystem::path& path, std::span<const uint8_t> bytes, mode_t mode,
    const std::optional<FileIdentity>& expected);

// Creates the folder and its missing parents, each readable by the user alone
// (0700, as the XDG rules ask); folders that exist keep their mode.
common::Expected<void, PlatformError> createPrivateFolder(const std::filesystem::path& path);

}  // namespace lumora::host
