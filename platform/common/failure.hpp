// The base of the library's own throwables: a std::exception whose text is
// the failure's message, so that every guard (guarded_call.hpp) reports it as
// it is rather than as an unknown failure.
#pragma once

#include <stdexcept>

namespace lumora::common {

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace lumora::common
