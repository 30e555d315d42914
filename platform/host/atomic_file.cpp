/*
 * Writes whole files through a temporary beside the target: writeTemporary fills and flushes it
 * and removes it when that fails, then each caller puts it in place by rename, or by link when
 * nothing may be replaced, unlinks it when that fails, and flushes the folder. The kept-open
 * variants return the temporary's descriptor, which then refers to the target.
 */
#include "lumora/platform/host/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "lumora/platform/common/private_folder.hpp"

namespace lumora::host {
namespace {

common::Unexpected<PlatformError> failure(int errorNumber, const std::string& what,
                                          const std::filesystem::path& path) {
  return common::makeUnexpected(PlatformError::posix(errorNumber, what + " " + path.string()));
}

// A temporary file beside `path` holding `bytes`, flushed to the disk.
struct Temporary {
  std::string name;
  common::UniqueFd file;
};

common::Expected<Temporary, PlatformError> writeTemporary(const std::filesystem::path& path,
                                                          std::span<const uint8_t> bytes,
                                                          mode_t mode) {
  // The same folder keeps the rename on one file system; for /a/b.json the template is
  // /a/.b.json.XXXXXX, whose X's mkostemp replaces in place.
  Temporary temporary{path.parent_path() / ("." + path.filename().string() + ".XXXXXX"), {}};
  temporary.file.reset(mkostemp(temporary.name.data(), O_CLOEXEC));
  if (!temporary.file) return failure(errno, "Cannot create a temporary file for", path);
  const int fd = temporary.file.get();
  // fchmod is not masked by the umask, unlike the mode of a file being created.
  int error = fchmod(fd, mode) == 0 ? 0 : errno;
  size_t written = 0;
  while (error == 0 && written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    // An interrupted write is retried; a short one advances `written` and loops for the rest.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      error = errno;
    else
      written += static_cast<size_t>(n);
  }
  // Flushed before the rename, or a crash could leave the target name on a partial file.
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (error == 0) return temporary;
  unlink(temporary.name.c_str());
  return failure(error, "Cannot write", path);
}

// The rename is durable once the folder is flushed too.
void syncFolderOf(const std::filesystem::path& path) {
  // Failing to open or flush the folder is ignored: the file is already in place.
  if (const int folder = open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY); folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

// Renames the temporary over `path`; it is removed when that fails.
common::Expected<void, PlatformError> moveInto(const std::string& temporary,
                                               const std::filesystem::path& path, int error) {
  if (error == 0 && rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temporary.c_str());
    return failure(error, "Cannot write", path);
  }
  syncFolderOf(path);
  return {};
}

}  // namespace

common::Expected<void, PlatformError> writeFileAtomically(const std::filesystem::path& path,
                                                          std::span<const uint8_t> bytes,
                                                          mode_t mode) {
  auto temporary = writeTemporary(path, bytes, mode);
  if (!temporary) return common::makeUnexpected(std::move(temporary.error()));
  // A close error is handed to moveInto as its error, so the temporary is removed, not renamed.
  return moveInto(temporary->name, path, close(temporary->file.release()) == 0 ? 0 : errno);
}

common::Expected<common::UniqueFd, PlatformError> writeFileAtomicallyKeptOpen(
    const std::filesystem::path& path, std::span<const uint8_t> bytes, mode_t mode) {
  auto temporary = writeTemporary(path, bytes, mode);
  if (!temporary) return common::makeUnexpected(std::move(temporary.error()));
  if (auto moved = moveInto(temporary->name, path, 0); !moved) {
    return common::makeUnexpected(std::move(moved.error()));
  }
  return std::move(temporary->file);
}

common::Expected<common::UniqueFd, PlatformError> replaceFileIfUnchanged(
    const std::filesystem::path& path, std::span<const uint8_t> bytes, mode_t mode,
    const std::optional<FileIdentity>& expected) {
  auto temporary = writeTemporary(path, bytes, mode);
  if (!temporary) return common::makeUnexpected(std::move(temporary).error());
  const auto found = fileIdentity(path);
  int error = 0;
  bool renamed = false;
  // Nothing there: link fails with EEXIST if a file appeared meanwhile.
  if (!found) {
    // A link never replaces what appeared under the name meanwhile.
    if (link(temporary->name.c_str(), path.c_str()) != 0) error = errno;
  } else if (found != expected) {
    // A differing file, or any file when `expected` is empty, stays in place.
    error = EEXIST;
  } else if (rename(temporary->name.c_str(), path.c_str()) == 0) {
    renamed = true;
  } else {
    error = errno;
  }
  // After a link both names point at the new file, so the temporary name goes.
  if (!renamed) unlink(temporary->name.c_str());
  if (error == EEXIST) return failure(error, "Not replaced, another file is in place at", path);
  if (error != 0) return failure(error, "Cannot write", path);
  syncFolderOf(path);
  return std::move(temporary->file);
}

common::Expected<void, PlatformError> createPrivateFolder(const std::filesystem::path& path) {
  if (const std::error_code error = common::createPrivateFolders(path))
    return failure(error.value(), "Cannot create folder", path);
  return {};
}

}  // namespace lumora::host
