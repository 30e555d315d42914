/*
 * Converts navigation profiles and ETA types to and from the texts the core uses, and hashes both
 * so they can key hashed containers. The hashes agree with the defaulted equality: the custom text
 * is mixed in only for the custom case, the one case where it can tell profiles apart.
 */
#include "lumora/api/values/navigation_options.hpp"

#include "lumora/api/values/hashing.hpp"

namespace LumoraSearch {
namespace {

std::string lowered(std::string text) {
  for (auto& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

}  // namespace

std::string SearchNavigationProfile::coreText() const {
  switch (case_) {
    case Case::driving:
      return "driving";
    case Case::cycling:
      return "cycling";
    case Case::walking:
      return "walking";
    case Case::custom:
      return custom_;
  }
  // Reached only if case_ holds a value outside the enum; the custom text is returned then.
  return custom_;
}

SearchNavigationProfile SearchNavigationProfile::fromCoreText(const std::string& text) {
  const auto lower = lowered(text);
  if (lower == "driving") return driving();
  if (lower == "cycling") return cycling();
  if (lower == "walking") return walking();
  // The received text is kept, not the lowered one. Because "Driving" maps to driving,
  // fromCoreText("Driving").coreText() gives "driving", while an unknown "Hiking" round-trips as
  // "Hiking".
  return custom(text);
}

std::optional<std::string> SearchNavigationOptions::coreText(ETAType type) {
  if (type == ETAType::navigation) return "navigation";
  return std::nullopt;
}

SearchNavigationOptions::ETAType SearchNavigationOptions::etaTypeFromCoreText(
    const std::optional<std::string>& text) {
  // The optional texts are compared: an absent text matches none, whose coreText is absent, and
  // "navigation" matches navigation. Any other text also ends as none.
  for (auto type : kAllETATypes) {
    if (coreText(type) == text) return type;
  }
  return ETAType::none;
}

}  // namespace LumoraSearch

using LumoraSearch::SearchNavigationOptions;
using LumoraSearch::SearchNavigationProfile;

size_t std::hash<SearchNavigationProfile>::operator()(
    const SearchNavigationProfile& profile) const {
  size_t seed = static_cast<size_t>(profile.kind());
  if (profile.kind() == SearchNavigationProfile::Case::custom) {
    LumoraSearch::hashCombine(seed, std::hash<std::string>{}(profile.customText()));
  }
  return seed;
}

size_t std::hash<SearchNavigationOptions>::operator()(
    const SearchNavigationOptions& options) const {
  size_t seed = std::hash<SearchNavigationProfile>{}(options.profile);
  // The ETA type's enum index is combined after the profile hash, so the same profile with
  // different ETA types usually hashes apart.
  LumoraSearch::hashCombine(seed, static_cast<size_t>(options.etaType));
  return seed;
}
