/*
 * Stores settings in a mutex-guarded map, taking the lock once per call, and hands out two
 * process-wide services chosen by storage type.
 */
#include "lumora/platform/common/settings_service.hpp"

namespace lumora::common {

Expected<void, std::string> SettingsService::set(const std::string& key,
                                                 const feature::value& value) {
  // An empty key is refused before locking; any other key is inserted or overwritten.
  if (key.empty()) return makeUnexpected(std::string("Empty settings key"));
  MutexLock lock(mutex_);
  values_[key] = value;
  return {};
}

std::optional<feature::value> SettingsService::get(const std::string& key) const {
  MutexLock lock(mutex_);
  auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  // Returns a copy, so the caller's value stays valid after the lock is dropped.
  return found->second;
}

void SettingsService::erase(const std::string& key) {
  MutexLock lock(mutex_);
  values_.erase(key);
}

std::shared_ptr<SettingsService> SettingsServiceFactory::getInstance(
    SettingsServiceStorageType type) {
  // Never destroyed: the activity reporters' threads outlive static
  // destruction and read the settings when they send, even during exit.
  static const auto* const nonPersistent =
      new std::shared_ptr<SettingsService>(std::make_shared<SettingsService>());
  static const auto* const persistent =
      new std::shared_ptr<SettingsService>(std::make_shared<SettingsService>());
  // Any type other than Persistent, including an out-of-range value, yields the non-persistent
  // service.
  return type == SettingsServiceStorageType::Persistent ? *persistent : *nonPersistent;
}

}  // namespace lumora::common
