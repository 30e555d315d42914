#include "model/enums.hpp"

#include <array>

namespace lumora::search {

std::string ResultTypeToString(ResultType type) {
  static constexpr std::array<const char*, 16> kNames = {
      "Unknown",      "Country", "Region",  "Place",     "District", "Locality",
      "Neighborhood", "Street",  "Address", "Postcode",  "Block",    "Poi",
      "Category",     "Brand",   "Query",   "UserRecord"};
  const auto index = static_cast<uint32_t>(type);
  return index < kNames.size() ? kNames[index] : "";
}

}  // namespace lumora::search
