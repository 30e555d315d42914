// The text names of the kinds of offline objects, as result identifiers carry them.
#pragma once

#include <string>

#include "lumora/offline/engine/context/search_result.hpp"

namespace search {

// "poi", "street" or "place"; any other value gives the empty text.
inline std::string Type2String(Type type) {
  switch (type) {
    case Type::Poi:
      return "poi";
    case Type::Street:
      return "street";
    case Type::Place:
      return "place";
  }
  return {};
}

}  // namespace search
