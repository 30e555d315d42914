// How many places a discover search wants and in which language.
#pragma once

#include <cstdint>
#include <optional>

#include "lumora/api/values/language.hpp"

namespace LumoraSearch::Discover {

struct Options {
  int64_t limit;
  Language language;

  // Without a language, the device's default at the time of the call.
  explicit Options(int64_t limit = 10, std::optional<Language> language = std::nullopt)
      : limit(limit), language(language ? *language : Language::defaultLanguage()) {}
};

}  // namespace LumoraSearch::Discover
