// Why a request has no results: exactly one of four kinds of failure.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "lumora/platform/common/expected.hpp"

namespace lumora::search {

struct ConnectionError {
  std::string message;
  bool operator==(const ConnectionError&) const = default;
};

struct HttpError {
  // Zero until set. The defaulted equality compares both the code and the message.
  int32_t httpCode = 0;
  std::string message;
  bool operator==(const HttpError&) const = default;
};

struct InternalError {
  std::string message;
  bool operator==(const InternalError&) const = default;
};

struct RequestCancelled {
  std::string reason;
  bool operator==(const RequestCancelled&) const = default;
};

using Error = std::variant<ConnectionError, HttpError, InternalError, RequestCancelled>;

// Holds either a T or one Error, and the variant's active alternative tells which of the four
// failure records applies.
template <typename T>
using Expected = common::Expected<T, Error>;

// Wraps an Error as the unexpected side, so a function returning Expected<T> can return
// makeError(...) directly.
inline common::Unexpected<Error> makeError(Error error) {
  return {std::move(error)};
}

}  // namespace lumora::search
