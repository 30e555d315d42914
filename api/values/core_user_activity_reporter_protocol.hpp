// The process's component-usage reporter as engines and facades use it.
#pragma once

#include <string>

namespace LumoraSearch {

class CoreUserActivityReporterProtocol {
 public:
  virtual ~CoreUserActivityReporterProtocol() = default;
  virtual void reportActivity(std::string component) = 0;
};

}  // namespace LumoraSearch
