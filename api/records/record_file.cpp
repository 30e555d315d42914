#include "api/records/record_file.hpp"

#include <cstdio>

#include "api/logging/logger.hpp"
#include "platform/host/atomic_file.hpp"
#include "platform/host/date.hpp"
#include "platform/host/file_manager.hpp"

namespace LumoraSearch {
namespace {

constexpr mode_t kRecordFileMode = 0600;

void logError(const std::string& message) {
  Logger::questra().error(message, LogCategory::userRecords);
}

}  // namespace

RecordFile::RecordFile(lumora::host::Url url, std::string storedTypeName)
    : url_(std::move(url)), storedTypeName_(std::move(storedTypeName)) {}

std::optional<lumora::common::Expected<std::vector<uint8_t>, std::string>> RecordFile::read()
    const {
  const auto manager = lumora::host::FileManager::defaultManager();
  if (!manager->fileExists(path())) return std::nullopt;
  auto bytes = manager->contents(path());
  if (!bytes) return lumora::common::makeUnexpected(bytes.error().description());
  return std::move(*bytes);
}

std::filesystem::path RecordFile::asidePath() const {
  const auto stamp = std::to_string(lumora::host::Date::now().microsecondsSinceReference());
  auto aside = path();
  aside += ".unreadable-" + stamp;
  for (int n = 1; std::filesystem::exists(aside); ++n) {
    aside = path();
    aside += ".unreadable-" + stamp + "-" + std::to_string(n);
  }
  return aside;
}

void RecordFile::failedToRead(const std::string& reason) {
  logError("Failed to initialize Data: " + reason + " for url: " + url_.absoluteString() +
           " for type " + storedTypeName_);
  const auto aside = asidePath();
  if (std::rename(path().c_str(), aside.c_str()) == 0) {
    logError("Moved the unreadable file aside to " + aside.string());
    writable_ = true;
  } else {
    logError("Failed to move the unreadable file aside; it is kept and not replaced: " +
             path().string());
    writable_ = false;
  }
}

bool RecordFile::write(std::span<const uint8_t> bytes) const {
  if (!writable_) {
    logError("Not saving " + storedTypeName_ + ": the unreadable file " + path().string() +
             " is still in place");
    return false;
  }
  auto written = lumora::host::writeFileAtomically(path(), bytes, kRecordFileMode);
  if (!written)
    logError("Failed to save " + storedTypeName_ + ": " + written.error().description());
  return written.hasValue();
}

void RecordFile::remove() const {
  const auto manager = lumora::host::FileManager::defaultManager();
  if (!writable_ || !manager->fileExists(path())) return;
  if (!manager->removeItem(path())) logError("Failed to remove item at " + url_.absoluteString());
}

}  // namespace LumoraSearch
