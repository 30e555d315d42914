// A JSON value parsed from text, for handing single values to the readers.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "lumora/core/results/search_parser.hpp"

namespace lumora::search::parser {

inline JsonDocument json(std::string_view text) {
  JsonDocument document;
  document.Parse(text.data(), text.size());
  EXPECT_FALSE(document.HasParseError()) << text;
  return document;
}

}  // namespace lumora::search::parser
