/*
 * Gives the process one shared file manager and whole-file operations on std::filesystem.
 * defaultManager builds the shared instance lazily under defaultMutex from the application's data
 * folder. When that folder cannot be found, it builds an instance that carries the lookup error
 * instead. replaceDefault swaps the instance under the same lock. Reads, atomic writes and
 * removals act on the path they are given and never consult the Application Support folder.
 */
#include "lumora/platform/host/file_manager.hpp"

#include <cerrno>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/app_folders.hpp"
#include "lumora/platform/host/atomic_file.hpp"
#include "lumora/platform/host/regular_file.hpp"

namespace lumora::host {
namespace {

common::Mutex defaultMutex;
// Never destroyed: an engine may still be starting while the process exits.
std::shared_ptr<FileManager>& defaultFileManager LUMORA_GUARDED_BY(defaultMutex) =
    *new std::shared_ptr<FileManager>;

}  // namespace

std::shared_ptr<FileManager> FileManager::defaultManager() {
  common::MutexLock lock(defaultMutex);
  // The instance is rebuilt whenever the stored pointer is null, which includes after
  // replaceDefault(nullptr).
  if (!defaultFileManager) {
    auto folder = AppFolders::current().dataFolder;
    defaultFileManager = folder ? std::make_shared<FileManager>(*folder)
                                : std::shared_ptr<FileManager>(new FileManager({}, folder.error()));
  }
  return defaultFileManager;
}

void FileManager::replaceDefault(std::shared_ptr<FileManager> manager) {
  common::MutexLock lock(defaultMutex);
  defaultFileManager = std::move(manager);
}

common::Expected<Url, PlatformError> FileManager::applicationSupportDirectory(bool create) const {
  // A manager built without a data folder fails every call here with the stored lookup error, even
  // when create is true.
  if (failure_) return common::makeUnexpected(*failure_);
  if (create) {
    auto created = createPrivateFolder(applicationSupport_);
    if (!created) return common::makeUnexpected(created.error());
  } else if (!std::filesystem::is_directory(applicationSupport_)) {
    return common::makeUnexpected(
        PlatformError::posix(ENOENT, "No folder " + applicationSupport_.string()));
  }
  return Url::fileUrl(applicationSupport_.string() + "/");
}

bool FileManager::fileExists(const std::filesystem::path& path) const {
  std::error_code error;
  // Any error while checking, such as a permission failure, yields false rather than being
  // reported.
  return std::filesystem::exists(path, error);
}

common::Expected<std::vector<uint8_t>, PlatformError> FileManager::contents(
    const std::filesystem::path& path) const {
  auto contents = readRegularFile(path, kMaxContentsBytes);
  if (!contents) return common::makeUnexpected(contents.error());
  return std::move(contents->bytes);
}

bool FileManager::createFile(const std::filesystem::path& path,
                             std::span<const uint8_t> bytes) const {
  return writeFileAtomically(path, bytes, 0600).hasValue();
}

common::Expected<void, PlatformError> FileManager::removeItem(
    const std::filesystem::path& path) const {
  std::error_code error;
  // remove returns false both when the path was absent (error clear) and when removal failed
  // (error set); the absent case is reported as ENOENT.
  if (!std::filesystem::remove(path, error)) {
    return common::makeUnexpected(
        PlatformError::posix(error ? error.value() : ENOENT, "Cannot remove " + path.string()));
  }
  return {};
}

}  // namespace lumora::host
