// User defaults: small typed settings of the application that outlive the
// process, kept as one binary property list at
// $XDG_CONFIG_HOME/<app-id>/defaults.plist (mode 0600, written atomically).
// It replaces only a file it wrote itself, one that holds exactly what its
// writer makes of the values read (so each is written back unchanged), and
// only while nobody changed it since; that is checked at each write. Any
// other file, or a link to one, is read (binary or XML) but never replaced,
// moved or removed.
// Safe to use from any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/unique_fd.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/property_list_value.hpp"
#include "lumora/platform/host/regular_file.hpp"

namespace lumora::host {

class UserDefaults {
 public:
  static constexpr const char* kFileName = "defaults.plist";
  // The most of a settings file that is read: settings take a few
  // kilobytes, and reading an XML list costs many times its size.
  static constexpr size_t kMaxBytes = size_t{1} << 20;

  // Defaults kept in `file`; its folder is created (0700) at the first write.
  // A link there is followed to the file it reaches, which is read but never
  // replaced. What is no regular file within kMaxBytes holding a dictionary
  // (a FIFO, a device, a folder, a link to none of these or to nothing,
  // something else) is logged once and left in place: the defaults start
  // empty and are kept in memory only while it is there.
  explicit UserDefaults(std::filesystem::path file);

  // The process's defaults, in the current application's config folder; in
  // memory only when no folder can be found. `replaceStandard` injects
  // another store (tests).
  static std::shared_ptr<UserDefaults> standard();
  static void replaceStandard(std::shared_ptr<UserDefaults> defaults);

  // Each typed read gives nothing for a missing key or a value of another kind.
  std::optional<PropertyListValue> object(std::string_view key) const;
  std::optional<std::string> string(std::string_view key) const;
  std::optional<int64_t> integer(std::string_view key) const;
  std::optional<double> real(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;

  // Writes the whole file at once; false (and a log line) when it fails or
  // the file in place is not this store's or changed since, while the value
  // stays set in memory.
  bool set(std::string_view key, PropertyListValue value);
  bool remove(std::string_view key);

  const std::filesystem::path& file() const { return file_; }

 private:
  UserDefaults() = default;
  void load() LUMORA_REQUIRES(mutex_);
  void ignoreFile(const std::string& why) LUMORA_REQUIRES(mutex_);
  bool save() LUMORA_REQUIRES(mutex_);

  mutable common::Mutex mutex_;
  std::filesystem::path file_;
  PropertyListDictionary values_ LUMORA_GUARDED_BY(mutex_);
  // The file a save may replace, as this store last read or wrote it; a
  // save over nothing only creates the file.
  std::optional<FileIdentity> ownFile_ LUMORA_GUARDED_BY(mutex_);
  // That file, kept open so that no later file can take its inode number:
  // with coarse file times an equal identity then still means this file.
  common::UniqueFd held_ LUMORA_GUARDED_BY(mutex_);
};

}  // namespace lumora::host
