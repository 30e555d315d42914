// Expects a call to fail with std::range_error carrying the given message.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

template <typename Call>
void expectRangeError(Call call, const std::string& message, const std::string& context) {
  try {
    call();
    ADD_FAILURE() << "no range error for " << context;
  } catch (const std::range_error& e) {
    EXPECT_EQ(e.what(), message) << context;
  }
}

inline const std::string kFromBytesError = "wstring_convert: from_bytes error";
inline const std::string kToBytesError = "wstring_convert: to_bytes error";
