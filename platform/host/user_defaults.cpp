#include "lumora/platform/host/user_defaults.hpp"

#include <fstream>
#include <iterator>

#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/app_folders.hpp"
#include "lumora/platform/host/atomic_file.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"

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
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  auto tree = property_list::readBinary(bytes);
  const auto* dictionary = tree ? tree->get<PropertyListDictionary>() : nullptr;
  if (dictionary) {
    values_ = *dictionary;
    return;
  }
  common::Log::error("User defaults in " + file_.string() + " cannot be read; set aside");
  std::error_code ignored;
  std::filesystem::rename(file_, file_.string() + ".corrupt", ignored);
}

bool UserDefaults::save() const {
  if (file_.empty()) return true;
  auto bytes = property_list::writeBinary(PropertyListValue(values_));
  if (!bytes) {
    common::Log::error("User defaults cannot be encoded: " + bytes.error().description());
    return false;
  }
  auto written = createPrivateFolder(file_.parent_path());
  if (written) written = writeFileAtomically(file_, *bytes, 0600);
  if (!written) {
    common::Log::error("User defaults cannot be saved: " + written.error().description());
    return false;
  }
  return true;
}

std::shared_ptr<UserDefaults> UserDefaults::standard() {
  common::MutexLock lock(standardMutex);
  if (!standardDefaults) {
    auto folders = AppFolders::current();
    if (folders) {
      standardDefaults = std::make_shared<UserDefaults>(folders->configFolder / kFileName);
    } else {
      common::Log::error("User defaults kept in memory only: " + folders.error().description());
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
