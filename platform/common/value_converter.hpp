// Conversion between JSON text and feature values.
#pragma once

#include <string>
#include <string_view>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/common/feature_value.hpp"

namespace lumora::common {

class ValueConverter {
 public:
  // Fails with a message when the text is not one JSON document.
  static Expected<feature::value, std::string> fromJson(std::string_view json);
  // Compact JSON; invalid UTF-8 in texts is replaced with U+FFFD.
  static std::string toJson(const feature::value& value);
  // The same, spending `value`: its texts are moved, not copied.
  static std::string toJson(feature::value&& value);
};

}  // namespace lumora::common
