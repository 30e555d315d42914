// One photo record of the core as the public layer reads it: an address and
// a size. The engines' adapter implements it over the core record.
#pragma once

#include <cstdint>
#include <string>

namespace LumoraSearch {

class CoreImageInfoProtocol {
 public:
  virtual ~CoreImageInfoProtocol() = default;
  virtual const std::string& url() const = 0;
  virtual uint32_t width() const = 0;
  virtual uint32_t height() const = 0;
};

}  // namespace LumoraSearch
