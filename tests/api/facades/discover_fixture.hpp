// A loopback service for discover searches: three places for most
// categories, nothing for "atm", a refusal for "emergency_room" and a server
// failure for "parking_lot".
#pragma once

#include <map>
#include <string>

#include "tests/api/engines/engine_fixture.hpp"
#include "tests/support/fake_service.hpp"

namespace LumoraSearch::test {

// In answer order: one place with routable points, categories and an icon;
// one with none of them; one more.
inline constexpr const char* kPlacesAnswer = R"({"type": "FeatureCollection", "features": [
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-73.9571, 40.7178]},
   "properties": {"id": "poi.1", "feature_name": "Bedford Corner", "place_type": ["poi"],
                  "dovu": "restaurant", "poi_category": ["restaurant", "cafe"],
                  "routable_points": [{"name": "door", "coordinates": [-73.9572, 40.7179]}]}},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-73.9442, 40.7306]},
   "properties": {"id": "poi.2", "feature_name": "Greenpoint Lot", "place_type": ["poi"]}},
  {"type": "Feature", "geometry": {"type": "Point", "coordinates": [-73.9249, 40.7434]},
   "properties": {"id": "poi.3", "feature_name": "Queens Gallery", "place_type": ["poi"],
                  "poi_category": ["museum"]}}
], "response_uuid": "uuid-discover"})";

inline constexpr const char* kNoPlacesAnswer =
    R"({"type": "FeatureCollection", "features": [], "response_uuid": "uuid-none"})";

inline lumora::test::FakeService makeDiscoverService() {
  return lumora::test::FakeService(
      {{"/search/v1/category/atm", 200, kNoPlacesAnswer},
       {"/search/v1/category/museum", 200, kNoPlacesAnswer},
       {"/search/v1/category/emergency_room", 401, R"({"message": "Not Authorized"})"},
       {"/search/v1/category/parking_lot", 500, R"({"message": "Server Down"})"},
       {"/search/v1/category/", 200, kPlacesAnswer}});
}

// The query parameter's value; empty when it was not sent.
inline std::string parameter(const lumora::test::ReceivedRequest& request,
                             const std::string& name) {
  const auto found = request.query.find(name);
  return found == request.query.end() ? std::string() : found->second;
}

}  // namespace LumoraSearch::test
