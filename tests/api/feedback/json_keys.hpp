// The keys of a JSON object, sorted: what the feedback tests compare an
// event's fields by.
#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace LumoraSearch::test {

inline std::set<std::string> keysOf(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items())
    keys.insert(key);
  return keys;
}

}  // namespace LumoraSearch::test
