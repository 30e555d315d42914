/*
 * Loads the application's configuration from a JSON or property-list file into a dictionary, and
 * keeps one process-wide configuration behind a mutex. load reads the whole file, sends text that
 * starts with an opening brace through the JSON parser and fromJson, and sends everything else to
 * the property-list reader. The typed getters all go through object, which looks the key up in the
 * dictionary, and then keep the value only if it is of the asked kind.
 */
#include "lumora/platform/host/bundle_configuration.hpp"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"

namespace lumora::host {
namespace {

// Taken from the property-list side, so fromJson's recursion is bounded by the same depth limit.
constexpr size_t kMaxJsonDepth = property_list::kMaxDepth;

common::Mutex mainMutex;
// Never destroyed: an engine may still be starting while the process exits.
std::shared_ptr<const BundleConfiguration>& mainConfiguration LUMORA_GUARDED_BY(mainMutex) =
    *new std::shared_ptr<const BundleConfiguration>;

PlatformError invalid(const std::filesystem::path& file, const std::string& why) {
  return {PlatformError::kFileDomain,
          259,  // the platform's "file could not be opened: wrong format"
          {{PlatformError::kLocalizedDescriptionKey,
            "The configuration " + file.string() + " cannot be read: " + why}}};
}

std::optional<PropertyListValue> fromJson(const nlohmann::json& json, size_t depth) {
  // The root is depth 0 and each array or object adds one, so any value more than kMaxJsonDepth
  // levels below the root makes the whole conversion give nothing.
  if (depth > kMaxJsonDepth) return std::nullopt;
  switch (json.type()) {
    case nlohmann::json::value_t::boolean:
      return PropertyListValue(json.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return PropertyListValue(json.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      const auto value = json.get<uint64_t>();
      // Unsigned values up to the int64 maximum stay integers; 9223372036854775808 (2^63) and
      // above become reals and may lose precision.
      if (value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return PropertyListValue(static_cast<int64_t>(value));
      }
      return PropertyListValue(static_cast<double>(value));
    }
    case nlohmann::json::value_t::number_float:
      return PropertyListValue(json.get<double>());
    case nlohmann::json::value_t::string:
      return PropertyListValue(json.get<std::string>());
    case nlohmann::json::value_t::array: {
      PropertyListArray items;
      for (const auto& item : json) {
        // Null elements are dropped rather than converted, so [1, null, 2] becomes a two-element
        // array and the recursion never sees a null.
        if (item.is_null()) continue;
        auto value = fromJson(item, depth + 1);
        if (!value) return std::nullopt;
        items.push_back(std::move(*value));
      }
      return PropertyListValue(std::move(items));
    }
    case nlohmann::json::value_t::object: {
      PropertyListDictionary dictionary;
      for (const auto& [key, item] : json.items()) {
        if (item.is_null()) continue;
        auto value = fromJson(item, depth + 1);
        if (!value) return std::nullopt;
        dictionary.set(key, std::move(*value));
      }
      return PropertyListValue(std::move(dictionary));
    }
    // Any other JSON kind makes the whole conversion give nothing.
    default:
      return std::nullopt;
  }
}

template <typename T>
std::optional<T> typed(const PropertyListValue* value) {
  // Gives nothing both for a missing key and for a value of another kind; otherwise returns a copy
  // of the stored value.
  if (!value || !value->get<T>()) return std::nullopt;
  return *value->get<T>();
}

}  // namespace

common::Expected<BundleConfiguration, PlatformError> BundleConfiguration::load(
    const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return common::makeUnexpected(PlatformError::posix(errno, "Cannot open " + file.string()));
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Only a file whose first non-blank byte is an opening brace is taken as JSON; an empty or
  // all-blank file goes to the property-list reader.
  const auto firstNonBlank = bytes.find_first_not_of(" \t\r\n");
  if (firstNonBlank != std::string::npos && bytes[firstNonBlank] == '{') {
    auto json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded()) return common::makeUnexpected(invalid(file, "not valid JSON"));
    auto value = fromJson(json, 0);
    if (!value) return common::makeUnexpected(invalid(file, "nested too deeply"));
    return BundleConfiguration(std::move(*value->get<PropertyListDictionary>()));
  }
  auto tree =
      property_list::read(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (!tree) return common::makeUnexpected(invalid(file, tree.error().debugDescription));
  auto* dictionary = tree->get<PropertyListDictionary>();
  if (!dictionary) return common::makeUnexpected(invalid(file, "the root is not a dictionary"));
  return BundleConfiguration(std::move(*dictionary));
}

std::shared_ptr<const BundleConfiguration> BundleConfiguration::main() {
  common::MutexLock lock(mainMutex);
  // When none has been set, an empty configuration with no dictionary is created and kept, so
  // callers never receive null; a later setMain replaces it, while earlier callers keep the
  // pointer they already hold.
  if (!mainConfiguration) mainConfiguration = std::make_shared<const BundleConfiguration>();
  return mainConfiguration;
}

void BundleConfiguration::setMain(std::shared_ptr<const BundleConfiguration> configuration) {
  common::MutexLock lock(mainMutex);
  mainConfiguration = std::move(configuration);
}

const PropertyListValue* BundleConfiguration::object(std::string_view key) const {
  // Without a dictionary, every key reads as missing.
  return values_ ? values_->find(key) : nullptr;
}

std::optional<std::string> BundleConfiguration::string(std::string_view key) const {
  return typed<std::string>(object(key));
}

std::optional<int64_t> BundleConfiguration::integer(std::string_view key) const {
  return typed<int64_t>(object(key));
}

std::optional<bool> BundleConfiguration::boolean(std::string_view key) const {
  return typed<bool>(object(key));
}

}  // namespace lumora::host
