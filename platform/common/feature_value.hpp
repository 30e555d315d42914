// The dynamic value that JSON text converts to and from: null, boolean,
// unsigned and signed 64-bit integers, double, text, list and map.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace lumora::feature {

// An empty tag type; all nulls compare equal.
struct null_type {
  bool operator==(const null_type&) const = default;
};

class value;
using list = std::vector<value>;
using map = std::map<std::string, value>;

class value {
 public:
  using variant = std::variant<null_type, bool, uint64_t, int64_t, double, std::string, list, map>;

  // A default value holds null, the variant's first alternative.
  value() = default;
  value(null_type) {}
  value(bool v) : v_(v) {}
  value(uint64_t v) : v_(v) {}
  value(int64_t v) : v_(v) {}
  // int and unsigned widen to the 64-bit alternatives, so a literal like 5 picks one constructor
  // instead of being ambiguous among the integer, bool and double ones.
  value(int v) : v_(static_cast<int64_t>(v)) {}
  value(unsigned v) : v_(static_cast<uint64_t>(v)) {}
  value(double v) : v_(v) {}
  value(std::string v) : v_(std::move(v)) {}
  // Without this, a string literal would convert to bool, a standard conversion that beats the
  // user-defined one to std::string.
  value(const char* v) : v_(std::string(v)) {}
  value(list v) : v_(std::move(v)) {}
  value(map v) : v_(std::move(v)) {}

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(v_);
  }
  template <typename T>
  const T& get() const {
    return std::get<T>(v_);
  }
  template <typename T>
  T& get() {
    return std::get<T>(v_);
  }
  template <typename T>
  const T* getIf() const {
    return std::get_if<T>(&v_);
  }
  const variant& raw() const { return v_; }

  // The alternative takes part in the comparison, so an unsigned 1 and a signed 1 are not equal.
  bool operator==(const value&) const = default;

 private:
  variant v_;
};

}  // namespace lumora::feature
