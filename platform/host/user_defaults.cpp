#include "lumora/platform/host/user_defaults.hpp"

#include <cerrno>
#include <string>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/app_folders.hpp"
#include "lumora/platform/host/atomic_file.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/regular_file.hpp"

namespace lumora::host {
namespace {

common::Mutex standardMutex;
// Never destroyed: an engine may still be starting while the process exits.
std::shared_ptr<UserDefaults>& standardDefaults LUMORA_GUARDED_BY(standardMutex) =
    *new std::shared_ptr<UserDefaults>;

template <typename T>
std::optional<T> typed(const std::optional<PropertyListValue>& value) {
  if (!value) return std::nullopt;
  const T* found = value->get<T>();
  if (!found) return std::nullopt;
  return *found;
}

}  // namespace

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
  common::MutexLock lock(mutex_);
  load();
}

void UserDefaults::load() {
  // Read through a link, as dotfile managers make them, but never waiting on
  // a FIFO or reading past the cap: the settings may be checked before every
  // engine starts.
  auto read = readRegularFileKeptOpen(file_, kMaxBytes, Links::Followed);
  if (!read) {
    // A link to nothing still names settings the user meant.
    if (read.error().code != ENOENT || fileIdentity(file_)) ignoreFile(read.error().description());
    return;
  }
  const RegularFileContents& contents = read->contents;
  auto tree = property_list::read(contents.bytes);
  if (!tree) return ignoreFile(tree.error().debugDescription);
  const auto* dictionary = tree->get<PropertyListDictionary>();
  if (!dictionary) return ignoreFile("it holds no dictionary");
  values_ = *dictionary;
  // Ours when our writer makes the very same bytes of what it holds: then
  // writing it again loses nothing. Another writer's list, XML or binary,
  // is laid out otherwise.
  // A file reached through a link is never ours: writing would put a file in
  // the link's place.
  const auto rewritten = property_list::writeBinary(*tree);
  if (rewritten && *rewritten == contents.bytes && fileIdentity(file_) == contents.identity) {
    ownFile_ = contents.identity;
    held_ = std::move(read->file);
  }
}

void UserDefaults::ignoreFile(const std::string& why) {
  common::Log::error("User defaults in " + file_.string() +
                     " are ignored and left as they are: " + why);
}

bool UserDefaults::save() {
  if (file_.empty()) return true;
  auto bytes = property_list::writeBinary(PropertyListValue(values_));
  if (!bytes) {
    common::Log::error("User defaults cannot be encoded: " + bytes.error().description());
    return false;
  }
  // Else the next start would ignore the file.
  if (bytes->size() > kMaxBytes) {
    common::Log::error("User defaults not saved: they would take more than " +
                       std::to_string(kMaxBytes) + " bytes, which are not read back");
    return false;
  }
  if (auto folder = createPrivateFolder(file_.parent_path()); !folder) {
    common::Log::error("User defaults cannot be saved: " + folder.error().description());
    return false;
  }
  auto written = replaceFileIfUnchanged(file_, *bytes, 0600, ownFile_);
  if (!written && written.error().code == EEXIST) {
    common::Log::error("User defaults not saved: " + file_.string() +
                       " was not written by this library, or changed since, and is left as it is");
    return false;
  }
  if (!written) {
    common::Log::error("User defaults cannot be saved: " + written.error().description());
    return false;
  }
  // Looked at through the descriptor: the name may lead elsewhere already.
  ownFile_ = fileIdentity(*written);
  held_ = std::move(*written);
  return true;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  common::MutexLock lock(standardMutex);
  if (!standardDefaults) {
    auto folder = AppFolders::current().configFolder;
    if (folder) {
      standardDefaults = std::make_shared<UserDefaults>(*folder / kFileName);
    } else {
      common::Log::error("User defaults kept in memory only: " + folder.error().description());
      standardDefaults = std::shared_ptr<UserDefaults>(new UserDefaults());
    }
  }
  return standardDefaults;
}

void UserDefaults::replaceStandard(std::shared_ptr<UserDefaults> defaults) {
  common::MutexLock lock(standardMutex);
  standardDefaults = std::move(defaults);
}

std::optional<PropertyListValue> UserDefaults::object(std::string_view key) const {
  common::MutexLock lock(mutex_);
  const auto* value = values_.find(key);
  if (!value) return std::nullopt;
  return *value;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  return typed<std::string>(object(key));
}

std::optional<int64_t> UserDefaults::integer(std::string_view key) const {
  return typed<int64_t>(object(key));
}

std::optional<double> UserDefaults::real(std::string_view key) const {
  auto value = object(key);
  if (value) {
    if (const auto* integer = value->get<int64_t>()) return static_cast<double>(*integer);
  }
  return typed<double>(value);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
  return typed<bool>(object(key));
}

bool UserDefaults::set(std::string_view key, PropertyListValue value) {
  common::MutexLock lock(mutex_);
  values_.set(std::string(key), std::move(value));
  return save();
}

bool UserDefaults::remove(std::string_view key) {
  common::MutexLock lock(mutex_);
  if (!values_.erase(key)) return true;
  return save();
}

}  // namespace lumora::host
