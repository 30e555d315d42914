// The settings service: process-wide typed settings kept in memory, by key.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/feature_value.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace lumora::common {

enum class SettingsServiceStorageType : uint32_t { NonPersistent = 0, Persistent = 1 };

class SettingsService {
 public:
  Expected<void, std::string> set(const std::string& key, const feature::value& value);
  std::optional<feature::value> get(const std::string& key) const;
  void erase(const std::string& key);

 private:
  mutable Mutex mutex_;
  std::unordered_map<std::string, feature::value> values_ LUMORA_GUARDED_BY(mutex_);
};

class SettingsServiceFactory {
 public:
  // One service per storage type for the whole process. Both keep their
  // values in memory only: nothing set here is written to disk.
  static std::shared_ptr<SettingsService> getInstance(SettingsServiceStorageType type);
};

}  // namespace lumora::common
