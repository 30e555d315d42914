// Whole-file writes that never leave a half-written file: a temporary file
// in the same folder, flushed, then renamed over the target.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/common/expected.hpp"
#include "platform/host/platform_error.hpp"

namespace lumora::host {

common::Expected<void, PlatformError> writeFileAtomically(const std::filesystem::path& path,
                                                          std::span<const uint8_t> bytes,
                                                          mode_t mode);

// Creates the folder and missing parents; the folder itself gets `mode` when
// this call creates it.
common::Expected<void, PlatformError> createFolder(const std::filesystem::path& path, mode_t mode);

}  // namespace lumora::host
