// Tests that fill user-record layers and hand them to a matcher, around one
// spot on the map.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lumora/core/user_records/user_records_layers_matcher.hpp"
#include "lumora/model/geo_utils.hpp"

namespace lumora::search {

inline constexpr Point kSpot{13.4, 52.5};

// Metres north of kSpot, as the layers measure them.
inline Point north(double metres) {
  const double kmPerDegree = PreciseNearbyDistance(kSpot.y).kmPerDegreeLatitude();
  return {kSpot.x, kSpot.y + metres / 1000.0 / kmPerDegree};
}

struct LayersFixture : testing::Test {
  std::shared_ptr<UserRecordsLayerImpl> layer(std::string name, int32_t priority,
                                              std::vector<UserRecord> records) {
    auto impl = std::make_shared<UserRecordsLayerImpl>(std::move(name), priority);
    for (auto& record : records)
      impl->upsert(std::move(record));
    matcher.add(impl);
    return impl;
  }

  UserRecordsLayersMatcher matcher;
};

}  // namespace lumora::search
