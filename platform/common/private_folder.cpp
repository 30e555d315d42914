/*
 * Finds XDG base folders through a swappable environment reader and makes folder chains level by
 * level with mode 0700. The default reader lives on the heap for the whole process.
 * createPrivateFolders builds the path part by part from its start and stops at the first failure.
 */
#include "lumora/platform/common/private_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace lumora::common {
namespace {

bool isAbsolute(const char* path) {
  return path && path[0] == '/';
}

}  // namespace

const Environment& processEnvironment() {
  // Never destroyed: a folder may still be resolved while the process exits.
  static const auto& getenv = *new Environment([](const char* name) { return std::getenv(name); });
  return getenv;
}

std::optional<std::filesystem::path> xdgBaseFolder(const char* variable, const char* belowHome,
                                                   const Environment& getenv) {
  // A null, empty or relative value falls through to HOME.
  if (const char* value = getenv(variable); isAbsolute(value)) return std::filesystem::path(value);
  if (const char* home = getenv("HOME"); isAbsolute(home)) {
    return std::filesystem::path(home) / belowHome;
  }
  return std::nullopt;
}

std::error_code createPrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
    // An existing entry passes only when stat shows it is a directory, and its mode stays as it
    // was.
    if (::mkdir(made.c_str(), 0700) == 0) continue;
    const int error = errno;
    struct stat info {};
    if (error != EEXIST || ::stat(made.c_str(), &info) != 0) {
      return {error, std::generic_category()};
    }
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  }
  return {};
}

}  // namespace lumora::common
