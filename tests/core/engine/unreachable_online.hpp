// Engine options whose online requests go to a closed port on this machine,
// refused at once: for tests of what the engine does without the service.
#pragma once

#include "lumora/model/options.hpp"

namespace lumora::search::test {

inline EngineOptions unreachableOnlineOptions() {
  return EngineOptions{"token", "http://127.0.0.1:9", ApiType::Omni, {}, {}};
}

}  // namespace lumora::search::test
