// The enumerations that cross the core engine interface, and their texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lumora::search {

enum class ApiType : uint32_t { Geocoding = 0, Omni = 1, Autofill = 2, Lookout = 3 };

enum class QueryType : uint32_t {
  Country = 0,
  Region = 1,
  Postcode = 2,
  District = 3,
  Place = 4,
  Locality = 5,
  Neighborhood = 6,
  Street = 7,
  Address = 8,
  Poi = 9,
  Category = 10,
  Brand = 11,
};

enum class ResultType : uint32_t {
  Unknown = 0,
  Country = 1,
  Region = 2,
  Place = 3,
  District = 4,
  Locality = 5,
  Neighborhood = 6,
  Street = 7,
  Address = 8,
  Postcode = 9,
  Block = 10,
  Poi = 11,
  Category = 12,
  Brand = 13,
  Query = 14,
  UserRecord = 15,
};

enum class ResultAccuracy : uint32_t {
  Point = 0,
  Rooftop = 1,
  Parcel = 2,
  Interpolated = 3,
  Intersection = 4,
  Approximate = 5,
  Street = 6,
};

enum class OpenMode : uint32_t {
  AlwaysOpen = 0,
  TemporarilyClosed = 1,
  PermanentlyClosed = 2,
  Scheduled = 3,
};

enum class ReverseMode : uint32_t { Distance = 0, Score = 1 };

enum class UrlType : uint32_t { Suggest = 0, Category = 1, Reverse = 2 };

enum class LogLevel : uint32_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// The request word of a query type ("country"); empty for values without one.
std::string_view queryType2string(QueryType type);
// The name of a result type in lower camel case ("userRecord"); empty for
// values without one.
std::string_view resultTypeName(ResultType type);
// The same with a capital first letter ("UserRecord").
std::string ResultTypeToString(ResultType type);

}  // namespace lumora::search
