/*
 * Gives lowercase names for QueryType and ResultType by using each enum value as an index into a
 * fixed table. ResultTypeToString capitalises the first letter of that name. Static asserts tie
 * each table's length to its last enumerator.
 */
#include "lumora/model/enums.hpp"

#include <cctype>
#include <iterator>

namespace lumora::search {

namespace {

constexpr std::string_view kQueryTypeNames[] = {"country", "region",   "postcode",     "district",
                                                "place",   "locality", "neighborhood", "street",
                                                "address", "poi",      "category",     "brand"};
// Checks only the count; the table order must follow the enum's order by hand.
static_assert(std::size(kQueryTypeNames) == static_cast<size_t>(QueryType::Brand) + 1);

constexpr std::string_view kResultTypeNames[] = {
    "unknown", "country",  "region", "place", "district", "locality", "neighborhood", "street",
    "address", "postcode", "block",  "poi",   "category", "brand",    "query",        "userRecord"};
static_assert(std::size(kResultTypeNames) == static_cast<size_t>(ResultType::UserRecord) + 1);

template <typename Enum, size_t N>
std::string_view nameOf(const std::string_view (&names)[N], Enum value) {
  // A value outside the table, such as 16 for ResultType, gives an empty view rather than reading
  // past the end.
  const auto index = static_cast<size_t>(value);
  return index < N ? names[index] : std::string_view{};
}

}  // namespace

std::string_view queryType2string(QueryType type) {
  return nameOf(kQueryTypeNames, type);
}

std::string_view resultTypeName(ResultType type) {
  return nameOf(kResultTypeNames, type);
}

std::string ResultTypeToString(ResultType type) {
  std::string name(resultTypeName(type));
  // "poi" becomes "Poi"; an empty name from an unknown value stays empty.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

}  // namespace lumora::search
