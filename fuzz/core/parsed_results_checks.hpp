// What every parse must guarantee, whatever the input: no exception, every
// kept result consistent across languages, and every text valid UTF-8.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lumora/core/results/results_set.hpp"
#include "lumora/text/utf.hpp"
#include "tests/support/result_texts.hpp"

namespace lumora::search::fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline void requireUtf8(std::string_view text) {
  try {
    strings::toUtf32(text);
  } catch (const std::range_error&) {
    std::abort();
  }
}

inline void checkMetadata(const ResultMetadata& metadata) {
  forEachText(metadata, requireUtf8);
  for (const auto* photos : {&metadata.primaryPhoto, &metadata.otherPhoto}) {
    if (!*photos) continue;
    for (const auto& photo : **photos) {
      require(!photo.url.empty() && photo.width != 0 && photo.height != 0);
    }
  }
  if (metadata.openHours) {
    for (const auto& p : metadata.openHours->periods) {
      require(p.openD <= 6 && p.closedD <= 6 && p.openH <= 24 && p.closedH <= 24 && p.openM <= 59 &&
              p.closedM <= 59);
    }
  }
}

inline void checkResult(const FinalResult& r) {
  require(r.names.size() == r.languages.size());
  require(r.address.streets.size() == r.languages.size());
  for (const auto& entry : r.address.context)
    require(entry.names.size() == r.languages.size());
  forEachText(r, requireUtf8);
  if (r.metadata) checkMetadata(*r.metadata);
  // The accessors must hold for any index.
  for (int32_t index = -1; index <= static_cast<int32_t>(r.languages.size()); ++index) {
    requireUtf8(r.getName(index));
    r.getAddress(index);
  }
}

// Runs one parse entry point over the input and checks what it kept.
template <typename Parse>
void checkParse(Parse parse, const uint8_t* data, size_t size) {
  ParsedResults parsed;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bool readable = false;
  try {
    readable = parse(text, parsed);
  } catch (...) {
    std::abort();
  }
  requireUtf8(parsed.responseUUID);
  if (!readable) return;
  for (const auto& result : parsed.results)
    checkResult(result);
  ResultsSet set{std::move(parsed.results), std::move(parsed.responseUUID)};
  set.sortByDistance(Point{13.4, 52.5});
  set.uniqueByID();
  set.getInternalIDs();
}

}  // namespace lumora::search::fuzz
