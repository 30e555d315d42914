// The file of one record store in Application Support: read whole, written
// atomically (temporary file, fsync, rename; mode 0600 in a 0700 folder),
// and set aside under a new name when it cannot be read, so that the next
// write never replaces records that were only unreadable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/common/expected.hpp"
#include "platform/host/platform_error.hpp"
#include "platform/host/url.hpp"

namespace LumoraSearch {

class RecordFile {
 public:
  // `storedTypeName` names the stored value in log lines.
  RecordFile(lumora::host::Url url, std::string storedTypeName);

  const lumora::host::Url& url() const { return url_; }
  std::filesystem::path path() const { return url_.path(); }
  const std::string& storedTypeName() const { return storedTypeName_; }

  // Nothing when there is no file; else its bytes or the failure's text.
  std::optional<lumora::common::Expected<std::vector<uint8_t>, std::string>> read() const;
  // Logs why the content could not be read and moves the file aside.
  void failedToRead(const std::string& reason);
  // Replaces the file as a whole; false when it was not written.
  bool write(std::span<const uint8_t> bytes) const;
  void remove() const;

  // Where an unreadable file goes: beside it, named after it and the time.
  std::filesystem::path asidePath() const;

 private:
  lumora::host::Url url_;
  std::string storedTypeName_;
  // False while an unreadable file could not be moved aside: writing would
  // destroy it.
  bool writable_ = true;
};

}  // namespace LumoraSearch
