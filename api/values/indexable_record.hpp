// What a record offers the core user-record layers for indexing: its id,
// name, centre, address and extra words.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/coordinate.hpp"

namespace LumoraSearch {

using TextSet = std::set<std::string>;

class IndexableRecord {
 public:
  virtual ~IndexableRecord() = default;
  virtual const std::string& id() const = 0;
  virtual const std::string& name() const = 0;
  virtual Coordinate coordinate() const = 0;
  virtual const std::optional<Address>& address() const = 0;
  // Absent means none.
  virtual const std::optional<TextSet>& additionalTokens() const = 0;
};

}  // namespace LumoraSearch
