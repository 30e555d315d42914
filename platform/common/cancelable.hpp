// A started operation that its caller may stop from any thread.
#pragma once

namespace lumora::common {

class Cancelable {
 public:
  virtual ~Cancelable() = default;
  // Stopping twice, or after the operation ended, does nothing.
  virtual void cancel() = 0;
};

}  // namespace lumora::common
