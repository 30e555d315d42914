// The travel profile and ETA type of a search, with their core texts.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace LumoraSearch {

class SearchNavigationProfile {
 public:
  enum class Case { driving, cycling, walking, custom };

  static SearchNavigationProfile driving() { return {Case::driving, {}}; }
  static SearchNavigationProfile cycling() { return {Case::cycling, {}}; }
  static SearchNavigationProfile walking() { return {Case::walking, {}}; }
  static SearchNavigationProfile custom(std::string profile) {
    return {Case::custom, std::move(profile)};
  }

  // "driving", "cycling", "walking", or the custom text unchanged.
  std::string coreText() const;
  // The three names compared after lower-casing; anything else is custom,
  // holding the text as received.
  static SearchNavigationProfile fromCoreText(const std::string& text);

  Case kind() const { return case_; }
  const std::string& customText() const { return custom_; }
  bool operator==(const SearchNavigationProfile&) const = default;

 private:
  SearchNavigationProfile(Case kind, std::string custom)
      : case_(kind), custom_(std::move(custom)) {}
  Case case_;
  std::string custom_;
};

struct SearchNavigationOptions {
  enum class ETAType { navigation, none };
  static constexpr std::array<ETAType, 2> kAllETATypes = {ETAType::navigation, ETAType::none};

  SearchNavigationProfile profile;
  ETAType etaType;

  // "navigation", or nothing for none.
  static std::optional<std::string> coreText(ETAType type);
  static ETAType etaTypeFromCoreText(const std::optional<std::string>& text);

  bool operator==(const SearchNavigationOptions&) const = default;
};

}  // namespace LumoraSearch

template <>
struct std::hash<LumoraSearch::SearchNavigationProfile> {
  size_t operator()(const LumoraSearch::SearchNavigationProfile& profile) const;
};

template <>
struct std::hash<LumoraSearch::SearchNavigationOptions> {
  size_t operator()(const LumoraSearch::SearchNavigationOptions& options) const;
};
