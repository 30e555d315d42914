#include "lumora/platform/host/app_folders.hpp"

#include <cerrno>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/private_folder.hpp"

namespace lumora::host {
namespace {

common::Mutex idMutex;
// Never destroyed: an engine may still be starting while the process exits.
std::string& processApplicationId LUMORA_GUARDED_BY(idMutex) =
    *new std::string(AppFolders::kDefaultApplicationId);

common::Expected<std::filesystem::path, PlatformError> baseFolder(
    const AppFolders::Environment& getenv, const char* variable, const char* belowHome) {
  if (auto folder = common::xdgBaseFolder(variable, belowHome, getenv)) return *folder;
  return common::makeUnexpected(PlatformError::posix(
      ENOENT, std::string("Neither ") + variable + " nor HOME names a folder"));
}

}  // namespace

bool AppFolders::isValidApplicationId(std::string_view applicationId) {
  return !applicationId.empty() && applicationId != "." && applicationId != ".." &&
         applicationId.find('/') == std::string_view::npos &&
         applicationId.find('\0') == std::string_view::npos;
}

common::Expected<AppFolders, PlatformError> AppFolders::resolve(std::string_view applicationId,
                                                                const Environment& getenv) {
  if (!isValidApplicationId(applicationId)) {
    return common::makeUnexpected(PlatformError::posix(EINVAL, "Invalid application id"));
  }
  auto config = baseFolder(getenv, "XDG_CONFIG_HOME", ".config");
  if (!config) return common::makeUnexpected(config.error());
  auto data = baseFolder(getenv, "XDG_DATA_HOME", ".local/share");
  if (!data) return common::makeUnexpected(data.error());
  return AppFolders{*config / applicationId, *data / applicationId};
}

common::Expected<AppFolders, PlatformError> AppFolders::current() {
  return resolve(applicationId(), common::processEnvironment());
}

bool AppFolders::setApplicationId(std::string applicationId) {
  if (!isValidApplicationId(applicationId)) return false;
  common::MutexLock lock(idMutex);
  processApplicationId = std::move(applicationId);
  return true;
}

std::string AppFolders::applicationId() {
  common::MutexLock lock(idMutex);
  return processApplicationId;
}

}  // namespace lumora::host
