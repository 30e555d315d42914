// Runs a task, callback or observer call so that no exception escapes it
// into the thread that runs it: a throw is logged as an error instead.
// Code that turns a throw into an error value does so through resultGuarded.
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/platform/common/log.hpp"

namespace lumora::common {

// The text of the exception being handled; call only inside a handler.
inline std::string currentExceptionMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown exception";
  }
}

// Runs `work` and returns what it returns; a throw becomes what `onFailure`
// makes of its message (the caller's error value), so none escapes the call.
template <typename Work, typename OnFailure>
auto resultGuarded(Work&& work, OnFailure&& onFailure) -> decltype(work()) {
  try {
    return work();
  } catch (...) {
    return onFailure(currentExceptionMessage());
  }
}

template <typename Call>
void callGuarded(std::string_view what, Call&& call,
                 std::optional<std::string_view> category = {}) {
  try {
    call();
  } catch (const std::exception& e) {
    Log::error(std::string(what) + " threw: " + e.what(), category);
  } catch (...) {
    Log::error(std::string(what) + " threw", category);
  }
}

}  // namespace lumora::common
