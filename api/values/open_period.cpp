/*
 * Converts the core's weekly opening periods into Gregorian date components, and hashes and stores
 * them as keyed start and end values.
 */
#include "lumora/api/values/open_period.hpp"

#include "lumora/api/values/hashing.hpp"

namespace LumoraSearch {
namespace {

lumora::host::DateComponents weekly(uint8_t day, uint8_t hour, uint8_t minute) {
  // (day + 1) % 7 + 1 shifts Monday-based 0..6 to Sunday-based 1..7: Monday 0 gives 2, Saturday 5
  // gives 7, Sunday 6 gives 1. The uint8_t arguments promote to int, so the arithmetic does not
  // wrap.
  return {lumora::host::Calendar::gregorian(1), (day + 1) % 7 + 1, hour, minute};
}

}  // namespace

OpenPeriod OpenPeriod::fromCore(const lumora::search::OpenPeriod& core) {
  return {weekly(core.openD, core.openH, core.openM),
          weekly(core.closedD, core.closedH, core.closedM)};
}

}  // namespace LumoraSearch

using LumoraSearch::OpenPeriod;

size_t std::hash<OpenPeriod>::operator()(const OpenPeriod& period) const {
  size_t seed = std::hash<lumora::host::DateComponents>{}(period.start);
  LumoraSearch::hashCombine(seed, std::hash<lumora::host::DateComponents>{}(period.end));
  return seed;
}

void lumora::host::Coding<OpenPeriod>::encode(const Encoder& encoder, const OpenPeriod& value) {
  auto keyed = encoder.keyed();
  // The keys "start" and "end" must match the keys that decode reads.
  keyed.encode("start", value.start);
  keyed.encode("end", value.end);
}

OpenPeriod lumora::host::Coding<OpenPeriod>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  OpenPeriod period;
  period.start = keyed.decode<DateComponents>("start");
  period.end = keyed.decode<DateComponents>("end");
  return period;
}
