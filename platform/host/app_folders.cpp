/*
 * Keeps the process-wide application id behind a mutex and turns it, with an environment lookup,
 * into the config and data folders. Each folder is resolved on its own, so one can fail while the
 * other succeeds; current() takes the id under the lock and resolves without holding it.
 */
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

// An invalid id fails with EINVAL before the environment is read; otherwise the variable's folder,
// or the one below HOME, is joined with the id, so XDG_DATA_HOME=/d and id "App" give /d/App.
AppFolders::Folder appFolder(std::string_view applicationId, const AppFolders::Environment& getenv,
                             const char* variable, const char* belowHome) {
  if (!AppFolders::isValidApplicationId(applicationId)) {
    return common::makeUnexpected(PlatformError::posix(EINVAL, "Invalid application id"));
  }
  if (auto folder = common::xdgBaseFolder(variable, belowHome, getenv))
    return *folder / applicationId;
  return common::makeUnexpected(PlatformError::posix(
      ENOENT, std::string("Neither ") + variable + " nor HOME names a folder (an absolute path)"));
}

}  // namespace

bool AppFolders::isValidApplicationId(std::string_view applicationId) {
  return !applicationId.empty() && applicationId != "." && applicationId != ".." &&
         applicationId.find('/') == std::string_view::npos &&
         applicationId.find('\0') == std::string_view::npos;
}

AppFolders AppFolders::resolve(std::string_view applicationId, const Environment& getenv) {
  return {appFolder(applicationId, getenv, "XDG_CONFIG_HOME", ".config"),
          appFolder(applicationId, getenv, "XDG_DATA_HOME", ".local/share")};
}

AppFolders AppFolders::current() {
  return resolve(applicationId(), common::processEnvironment());
}

bool AppFolders::setApplicationId(std::string applicationId) {
  // Checked before locking, so a refused id leaves the current one in place.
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
