#include "lumora/platform/common/private_folder.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace lumora::common {

std::error_code createPrivateFolders(const std::filesystem::path& folder) {
  std::filesystem::path made;
  for (const auto& part : folder) {
    made /= part;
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
