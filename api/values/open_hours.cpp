/*
 * Builds OpenHours from the core's mode and periods, hashes it, and stores it through the host
 * coding as a keyed container with exactly one key from kCaseKeys. The key order must follow
 * OpenHours::Case. Encoding uses a case's index to select its key, and decoding turns a key's
 * position back into a case.
 */
#include "lumora/api/values/open_hours.hpp"

#include <array>
#include <string>
#include <string_view>

#include "lumora/api/logging/logger.hpp"
#include "lumora/api/values/hashing.hpp"
#include "lumora/api/values/raw_text_enum.hpp"

namespace LumoraSearch {
namespace {

// Index i names Case value i. Reordering either this array or the enum breaks reading previously
// stored data.
constexpr std::array<std::string_view, 4> kCaseKeys = {"alwaysOpened", "temporarilyClosed",
                                                       "permanentlyClosed", "scheduled"};

}  // namespace

std::optional<OpenHours> OpenHours::fromCore(const lumora::search::OpenHours& core) {
  // The mode is read as a 32-bit signed value and widened only for the switch and the log text.
  const auto mode = static_cast<int64_t>(static_cast<int32_t>(core.mode));
  switch (mode) {
    case 0:
      return alwaysOpened();
    case 1:
      return temporarilyClosed();
    case 2:
      return permanentlyClosed();
    case 3: {
      std::vector<OpenPeriod> periods;
      periods.reserve(core.periods.size());
      for (const auto& period : core.periods)
        periods.push_back(OpenPeriod::fromCore(period));
      return scheduled(std::move(periods));
    }
    default:
      // Any other mode, such as 4 or -1, logs a warning and yields nothing rather than a guessed
      // case.
      Logger::questra().warning("Cannot parse CoreOpenHours.mode (got " + std::to_string(mode));
      return std::nullopt;
  }
}

}  // namespace LumoraSearch

using LumoraSearch::OpenHours;
using LumoraSearch::OpenPeriod;

size_t std::hash<OpenHours>::operator()(const OpenHours& hours) const {
  size_t seed = static_cast<size_t>(hours.kind());
  if (hours.kind() == OpenHours::Case::scheduled) {
    // The period count is combined first, then each period in order. The same periods in another
    // order therefore usually hash differently, matching vector equality.
    LumoraSearch::hashCombine(seed, hours.periods().size());
    for (const auto& period : hours.periods())
      LumoraSearch::hashCombine(seed, std::hash<OpenPeriod>{}(period));
  }
  return seed;
}

void lumora::host::Coding<OpenHours>::encode(const Encoder& encoder, const OpenHours& value) {
  auto keyed = encoder.keyed();
  // For example, temporarilyClosed (index 1) writes {"temporarilyClosed": true}, while scheduled
  // writes its period list under "scheduled".
  const auto key = LumoraSearch::kCaseKeys[static_cast<size_t>(value.kind())];
  if (value.kind() == OpenHours::Case::scheduled) {
    keyed.encode(key, value.periods());
  } else {
    keyed.encode(key, true);
  }
}

OpenHours lumora::host::Coding<OpenHours>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  // Keys that name no case are skipped. The first recognised key in allKeys order decides the
  // result, and any later keys are ignored.
  for (const auto& key : keyed.allKeys()) {
    const auto kind = LumoraSearch::caseFromRawText<OpenHours::Case>(LumoraSearch::kCaseKeys, key);
    if (!kind) continue;
    if (*kind == OpenHours::Case::scheduled) {
      return OpenHours::scheduled(keyed.decode<std::vector<OpenPeriod>>(key));
    }
    // A non-scheduled key must hold true; false is rejected as an undecodable enum.
    if (!keyed.decode<bool>(key)) LumoraSearch::throwUndecodableEnum(keyed.decoderFor(key));
    return *kind == OpenHours::Case::alwaysOpened        ? OpenHours::alwaysOpened()
           : *kind == OpenHours::Case::temporarilyClosed ? OpenHours::temporarilyClosed()
                                                         : OpenHours::permanentlyClosed();
  }
  // Reached when no key is recognised, including an empty container; the failure is reported at
  // the container's decoder.
  LumoraSearch::throwUndecodableEnum(decoder);
}
