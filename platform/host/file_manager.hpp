// The file manager as record files use it: the Application Support folder
// ($XDG_DATA_HOME/<app-id>/, created 0700) and whole-file reads, writes and
// removals.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/platform_error.hpp"
#include "lumora/platform/host/url.hpp"

namespace lumora::host {

class FileManager {
 public:
  // Application Support is `applicationSupport` (tests pass a temporary folder).
  explicit FileManager(std::filesystem::path applicationSupport)
      : applicationSupport_(std::move(applicationSupport)) {}

  // The process's manager, for the current application's data folder; the
  // error of finding that folder is kept and reported by
  // `applicationSupportDirectory`.
  static std::shared_ptr<FileManager> defaultManager();
  static void replaceDefault(std::shared_ptr<FileManager> manager);

  // The folder as a file URL, created (0700) when `create` and missing.
  common::Expected<Url, PlatformError> applicationSupportDirectory(bool create) const;

  // The most `contents` reads.
  static constexpr size_t kMaxContentsBytes = 64u << 20;

  bool fileExists(const std::filesystem::path& path) const;
  // A regular file's bytes, read without following a link or waiting on a
  // FIFO; an error for anything else or a file over `kMaxContentsBytes`.
  common::Expected<std::vector<uint8_t>, PlatformError> contents(
      const std::filesystem::path& path) const;
  // Replaces the file as a whole (mode 0600); false when that failed.
  bool createFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) const;
  common::Expected<void, PlatformError> removeItem(const std::filesystem::path& path) const;

 private:
  FileManager(std::filesystem::path applicationSupport, std::optional<PlatformError> failure)
      : applicationSupport_(std::move(applicationSupport)), failure_(std::move(failure)) {}

  std::filesystem::path applicationSupport_;
  std::optional<PlatformError> failure_;
};

}  // namespace lumora::host
