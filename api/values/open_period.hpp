// One weekly opening period: from a weekday and time to a weekday and time,
// each as Gregorian date components whose week starts on Sunday.
#pragma once

#include <functional>

#include "lumora/model/search_result.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

struct OpenPeriod {
  lumora::host::DateComponents start;
  lumora::host::DateComponents end;

  // Core days 0 (Monday) .. 6 (Sunday) become weekdays 2 .. 7, 1; hours and
  // minutes pass unchanged.
  static OpenPeriod fromCore(const lumora::search::OpenPeriod& core);
  bool operator==(const OpenPeriod&) const = default;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::OpenPeriod> {
  static void encode(const Encoder& encoder, const LumoraSearch::OpenPeriod& value);
  static LumoraSearch::OpenPeriod decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::OpenPeriod> {
  size_t operator()(const LumoraSearch::OpenPeriod& period) const;
};
