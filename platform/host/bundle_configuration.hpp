// The application's configuration dictionary (the main bundle's information
// dictionary): read-only typed keys from a JSON or property-list file that
// the host names. Without one, the bundle has no dictionary at all.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/platform_error.hpp"
#include "lumora/platform/host/property_list_value.hpp"

namespace lumora::host {

class BundleConfiguration {
 public:
  BundleConfiguration() = default;
  explicit BundleConfiguration(PropertyListDictionary values) : values_(std::move(values)) {}

  // A JSON object, or a property list (XML or binary) whose root is a
  // dictionary. JSON null values are left out; other JSON numbers become
  // integers when whole and within 64 bits, else reals.
  static common::Expected<BundleConfiguration, PlatformError> load(
      const std::filesystem::path& file);

  // The configuration the process runs with; none until the host sets one.
  static std::shared_ptr<const BundleConfiguration> main();
  static void setMain(std::shared_ptr<const BundleConfiguration> configuration);

  bool hasDictionary() const { return values_.has_value(); }
  const PropertyListValue* object(std::string_view key) const;
  // Each typed read gives nothing for a missing key or a value of another kind.
  std::optional<std::string> string(std::string_view key) const;
  std::optional<int64_t> integer(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;

 private:
  std::optional<PropertyListDictionary> values_;
};

}  // namespace lumora::host
