/*
 * Reads a regular file's whole content up to a byte cap and records which file was read, turning
 * each failure into a PlatformError that carries an errno value and the path. readRegularFile
 * hands off to readRegularFileKeptOpen and keeps only the contents. That function stats the name,
 * following links or not, and rejects anything that is not a regular file. It then opens the file
 * through the bindings' openRegularFile and reads from the descriptor until end of file or the
 * cap. identityOf turns stat data into the FileIdentity used by both fileIdentity overloads and by
 * the read.
 */
#include "lumora/platform/host/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "lumora/platform/common/bindings/regular_file.hpp"

namespace lumora::host {
namespace {

FileIdentity identityOf(const struct stat& info) {
  // Times become nanoseconds since the epoch, so tv_sec 2 and tv_nsec 5 give 2000000005, and
  // identities differ on sub-second changes where the filesystem records them.
  return {info.st_dev, info.st_ino, info.st_size,
          int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
          int64_t{info.st_ctim.tv_sec} * 1'000'000'000 + info.st_ctim.tv_nsec};
}

common::Unexpected<PlatformError> failure(int errorNumber, const std::string& what,
                                          const std::filesystem::path& path) {
  // The message reads as the action followed by the path, for example "Cannot read /x/y".
  return common::makeUnexpected(PlatformError::posix(errorNumber, what + " " + path.string()));
}

common::Unexpected<PlatformError> tooLarge(const std::filesystem::path& path, size_t limit) {
  return failure(EFBIG, "Larger than " + std::to_string(limit) + " bytes:", path);
}

common::Unexpected<PlatformError> notRegular(const std::filesystem::path& path) {
  return failure(EINVAL, "Not a regular file:", path);
}

common::Unexpected<PlatformError> openFailure(const common::bindings::RegularFileFailure& failed,
                                              const std::filesystem::path& path, size_t limit) {
  using Kind = common::bindings::RegularFileFailure::Kind;
  // Maps each failure kind from the open binding to the same errors the checks before opening
  // give, so callers see one form of error wherever the problem was found.
  switch (failed.kind) {
    case Kind::Absent:
      return failure(ENOENT, "Cannot read", path);
    case Kind::NotRegular:
      return notRegular(path);
    case Kind::TooLarge:
      return tooLarge(path, limit);
    case Kind::Unreadable:
      // This kind carries its own errno, which is used below.
      break;
  }
  return failure(failed.error, "Cannot read", path);
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path) {
  struct stat info {};
  // lstat, so a link is described as itself.
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

std::optional<FileIdentity> fileIdentity(const common::UniqueFd& file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return std::nullopt;
  return identityOf(info);
}

common::Expected<RegularFileContents, PlatformError> readRegularFile(
    const std::filesystem::path& path, size_t limit) {
  auto read = readRegularFileKeptOpen(path, limit);
  if (!read) return common::makeUnexpected(std::move(read.error()));
  return std::move(read->contents);
}

common::Expected<KeptOpenRegularFile, PlatformError> readRegularFileKeptOpen(
    const std::filesystem::path& path, size_t limit, Links links) {
  // Looked at before opening, so that a FIFO never sees a reader; checked
  // again on the open file, which may have replaced the entry in between.
  struct stat entry {};
  const int looked =
      links == Links::Followed ? ::stat(path.c_str(), &entry) : ::lstat(path.c_str(), &entry);
  // errno from stat, for example ENOENT for a missing name.
  if (looked != 0) return failure(errno, "Cannot read", path);
  if (!S_ISREG(entry.st_mode)) return notRegular(path);
  auto file = common::bindings::openRegularFile(AT_FDCWD, path, limit, links);
  if (!file) return openFailure(file.error(), path, limit);

  // The identity comes from the status the binding took of the open descriptor, not from the stat
  // above, so it describes the file actually read.
  KeptOpenRegularFile kept{{{}, identityOf(file->status)}, std::move(file->fd)};
  auto& contents = kept.contents;
  // One byte more than the limit tells a file that grew since fstat.
  contents.bytes.resize(static_cast<size_t>(file->size) + 1);
  size_t size = 0;
  while (size < contents.bytes.size()) {
    const ssize_t got =
        ::read(kept.file.get(), contents.bytes.data() + size, contents.bytes.size() - size);
    // An interrupted read is retried.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return failure(errno, "Cannot read", path);
    if (got == 0) break;
    size += static_cast<size_t>(got);
    // With limit 100, exactly 100 bytes pass and the 101st byte fails with EFBIG.
    if (size > limit) return tooLarge(path, limit);
    // The buffer doubles but never past limit + 1, so with limit 100 it grows 11, 22, 44, 88, 101.
    if (size == contents.bytes.size()) contents.bytes.resize(std::min(limit + 1, size * 2));
  }
  // Trims to what was actually read, which is less than fstat's size if the file shrank.
  contents.bytes.resize(size);
  return kept;
}

}  // namespace lumora::host
