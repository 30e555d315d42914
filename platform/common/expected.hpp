// A value or an error, never both and never neither: how every fallible
// operation of the library answers.
#pragma once

#include <type_traits>
#include <utility>
#include <variant>

namespace lumora::common {

// Wraps an error so that Expected can tell it from a value even when T and E are the same type, as
// in the string-or-string answers of eventsUrl.
template <typename E>
struct Unexpected {
  E error;
};

template <typename E>
Unexpected<std::decay_t<E>> makeUnexpected(E&& error) {
  return {std::forward<E>(error)};
}

template <typename T, typename E>
class Expected {
 public:
  // Implicit from a value, so a function can return its T directly; variant index 0 means success
  // and 1 means failure.
  Expected(const T& value) : state_(std::in_place_index<0>, value) {}
  Expected(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  template <typename G>
  Expected(Unexpected<G> error) : state_(std::in_place_index<1>, std::move(error.error)) {}

  bool hasValue() const { return state_.index() == 0; }
  explicit operator bool() const { return hasValue(); }

  // On an error state std::get throws std::bad_variant_access, so check hasValue first; operator->
  // and operator* go through here too.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  E& error() & { return std::get<1>(state_); }
  const E& error() const& { return std::get<1>(state_); }
  E&& error() && { return std::get<1>(std::move(state_)); }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  // Equal when both hold equal values or both hold equal errors; a value never equals an error.
  bool operator==(const Expected&) const = default;

 private:
  std::variant<T, E> state_;
};

// Success without a value.
template <typename E>
class Expected<void, E> {
 public:
  // Default construction means success; failure comes only from an Unexpected.
  Expected() = default;
  template <typename G>
  Expected(Unexpected<G> error) : error_(std::move(error.error)), failed_(true) {}

  bool hasValue() const { return !failed_; }
  explicit operator bool() const { return hasValue(); }
  // On success this returns a default-constructed E.
  const E& error() const { return error_; }

 private:
  E error_{};
  bool failed_ = false;
};

}  // namespace lumora::common
