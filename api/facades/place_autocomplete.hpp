// A facade for place suggestions while the user types, or the places at a
// coordinate, and the full place of a chosen suggestion. It owns a core
// engine of its own, never searches the application's records, and answers
// each call through one completion on the main queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/api/engines/abstract_search_engine.hpp"
#include "lumora/api/engines/location_provider.hpp"
#include "lumora/api/facades/facade_core.hpp"
#include "lumora/api/facades/place_autocomplete_values.hpp"
#include "lumora/api/values/bounding_box.hpp"

namespace LumoraSearch::PlaceAutocomplete {

class Facade final : public std::enable_shared_from_this<Facade> {
 public:
  using SuggestionsCompletion =
      std::function<void(lumora::common::Expected<std::vector<Suggestion>, Error>)>;
  using ResultCompletion = std::function<void(lumora::common::Expected<Result, Error>)>;

  // Fails, with the message logged, when no token is given or stored.
  static lumora::common::Expected<std::shared_ptr<Facade>, AccessTokenNotFound> create(
      std::optional<std::string> accessToken = std::nullopt,
      std::shared_ptr<LocationProvider> locationProvider = nullptr);

  // Places for the text, kept in the answer's order; results without a
  // center are retrieved first. An answer arriving after the facade is gone
  // is dropped.
  void suggestions(std::string query, std::optional<BoundingBox> region,
                   std::optional<Coordinate> proximity, const Options& options,
                   SuggestionsCompletion completion);
  // Places at the coordinate; one result that cannot be a suggestion fails
  // the call.
  void suggestions(Coordinate coordinate, const Options& options, SuggestionsCompletion completion);
  // A suggestion that carries a finished result completes before this
  // returns; one linked to a core result is retrieved first.
  void select(const Suggestion& suggestion, ResultCompletion completion);

 private:
  explicit Facade(FacadeCore core) : core_(std::move(core)) {}

  void processForwardResults(const CoreResults& results,
                             const lumora::search::RequestOptions& requestOptions,
                             SuggestionsCompletion completion);

  FacadeCore core_;
};

}  // namespace LumoraSearch::PlaceAutocomplete
