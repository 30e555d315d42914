// When a place is open: always, temporarily or permanently closed, or on a
// weekly schedule. Stored as a dictionary with one key naming the case.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "lumora/api/values/open_period.hpp"

namespace LumoraSearch {

class OpenHours {
 public:
  enum class Case { alwaysOpened, temporarilyClosed, permanentlyClosed, scheduled };

  static OpenHours alwaysOpened() { return OpenHours(Case::alwaysOpened, {}); }
  static OpenHours temporarilyClosed() { return OpenHours(Case::temporarilyClosed, {}); }
  static OpenHours permanentlyClosed() { return OpenHours(Case::permanentlyClosed, {}); }
  static OpenHours scheduled(std::vector<OpenPeriod> periods) {
    return OpenHours(Case::scheduled, std::move(periods));
  }

  // Nothing for a mode outside 0 to 3, with a warning in the log.
  static std::optional<OpenHours> fromCore(const lumora::search::OpenHours& core);

  Case kind() const { return case_; }
  // Empty unless scheduled.
  const std::vector<OpenPeriod>& periods() const { return periods_; }

  bool operator==(const OpenHours&) const = default;

 private:
  OpenHours(Case kind, std::vector<OpenPeriod> periods)
      : case_(kind), periods_(std::move(periods)) {}

  Case case_;
  std::vector<OpenPeriod> periods_;
};

}  // namespace LumoraSearch

template <>
struct lumora::host::Coding<LumoraSearch::OpenHours> {
  static void encode(const Encoder& encoder, const LumoraSearch::OpenHours& value);
  static LumoraSearch::OpenHours decode(const Decoder& decoder);
};

template <>
struct std::hash<LumoraSearch::OpenHours> {
  size_t operator()(const LumoraSearch::OpenHours& hours) const;
};
