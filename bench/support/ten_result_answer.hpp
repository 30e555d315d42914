// The Omni answer the keystroke benchmarks serve: the fixture's first
// suggestion, ten times under distinct ids, so core and public keystrokes
// are timed against the same bytes.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/fake_service.hpp"

namespace benchdata {

inline std::string tenResultAnswer() {
  auto fixture = nlohmann::json::parse(lumora::test::readFixture("omni_suggest.json"));
  auto suggestion = fixture["suggestions"][0];
  fixture["suggestions"] = nlohmann::json::array();
  for (int i = 0; i < 10; ++i) {
    suggestion["internal_id"] = "poi." + std::to_string(i);
    suggestion["feature_name"] = "Cafe Blue " + std::to_string(i);
    fixture["suggestions"].push_back(suggestion);
  }
  return fixture.dump();
}

}  // namespace benchdata
