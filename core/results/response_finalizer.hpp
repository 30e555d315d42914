// The repairs that make the four families' parsed results uniform (a default
// language, a full address without a repeated name, one street per language,
// capitalised and completed street names) and the check that drops a result
// whose per-language lists disagree.
#pragma once

#include <optional>

#include "lumora/core/results/final_result.hpp"
#include "lumora/model/enums.hpp"

namespace lumora::search::parser {

class ResponseFinalizer {
 public:
  explicit ResponseFinalizer(FinalResult result) : owned_(std::move(result)) {}
  ResponseFinalizer(const ResponseFinalizer&) = delete;
  ResponseFinalizer& operator=(const ResponseFinalizer&) = delete;

  void patchEmptyLanguage();
  // `prependName`: an address result's name goes in front of its full address.
  void patchFullAddress(bool prependName);
  void patchStreetNames();
  void patchCapitalStreetNames();
  void patchMissingStreetAndAvenueInNames();
  // The result when names and context names cover every language, else nothing.
  std::optional<FinalResult> finish() &&;

  // Runs the family's chain on `result` where it lies; false when the result
  // must be dropped, and then `result` is left in an unspecified state.
  static bool apply(ApiType family, FinalResult& result);

 private:
  // Works on `result` itself rather than on a copy.
  explicit ResponseFinalizer(FinalResult* result) : result_(*result) {}

  // Whether names and context names cover every language.
  bool complete() const;

  FinalResult owned_;
  FinalResult& result_ = owned_;
};

}  // namespace lumora::search::parser
