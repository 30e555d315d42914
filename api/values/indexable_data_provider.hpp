// What the public errors need of a registered data provider: its identifier.
#pragma once

#include <string>

namespace LumoraSearch {

class IndexableDataProvider {
 public:
  virtual ~IndexableDataProvider() = default;
  virtual std::string providerIdentifier() const = 0;
};

}  // namespace LumoraSearch
