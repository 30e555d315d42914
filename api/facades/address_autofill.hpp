// A facade for filling in a postal-address form: complete addresses for a
// few typed characters or for a coordinate, each with a one-line form, its
// address fields and a valid coordinate. It owns a core engine of its own,
// never searches the application's records, and answers each call through
// one completion.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lumora/api/engines/abstract_search_engine.hpp"
#include "lumora/api/engines/location_provider.hpp"
#include "lumora/api/facades/facade_core.hpp"
#include "lumora/api/values/address.hpp"
#include "lumora/api/values/search_error.hpp"
#include "lumora/api/values/task_values.hpp"

namespace LumoraSearch::AddressAutofill {

// Typed text long enough to ask for addresses; sent as it is, untrimmed.
class Query {
 public:
  struct Requirements {
    // In user-perceived characters.
    static constexpr size_t queryLength = 2;
  };

  // Nothing for a text of fewer than queryLength characters.
  static std::optional<Query> make(std::string value);
  const std::string& value() const { return value_; }

 private:
  explicit Query(std::string value) : value_(std::move(value)) {}
  std::string value_;
};

// Why a result gives no suggestion; such results are left out silently.
enum class SuggestionError { emptyAddress, incorrectFormattedAddress, invalidCoordinates };
enum class AutofillParsingError { emptyAddressComponents };
using SuggestionBuildError = std::variant<SuggestionError, AutofillParsingError>;

// One component per address field that is set, in field order.
lumora::common::Expected<NonEmptyArray<AddressComponent>, AutofillParsingError> autofillComponents(
    const Address& address);

// The result's name, its address in the full style, its coordinate and its
// address components.
lumora::common::Expected<Suggestion, SuggestionBuildError> makeSuggestion(
    const SearchResult& result);

class Facade final : public std::enable_shared_from_this<Facade> {
 public:
  using SuggestionsCompletion =
      std::function<void(lumora::common::Expected<std::vector<Suggestion>, SearchError>)>;
  using ResultCompletion = std::function<void(lumora::common::Expected<Result, SearchError>)>;

  // Fails, with the message logged, when no token is given or stored.
  static lumora::common::Expected<std::shared_ptr<Facade>, AccessTokenNotFound> create(
      std::optional<std::string> accessToken = std::nullopt,
      std::shared_ptr<LocationProvider> locationProvider = nullptr);

  // Every result of the answer is retrieved; the completion runs once, on
  // the main queue, with the suggestions in answer order, or with the first
  // retrieve error when no retrieve succeeded. An answer arriving after the
  // facade is gone is dropped.
  void suggestions(const Query& query, const std::optional<Options>& options,
                   SuggestionsCompletion completion);
  // The addresses at the coordinate, on the main queue.
  void suggestions(Coordinate coordinate, const std::optional<Options>& options,
                   SuggestionsCompletion completion);
  // The suggestion's own fields; completes before this returns, never fails.
  void select(const Suggestion& suggestion, ResultCompletion completion);

 private:
  explicit Facade(FacadeCore core) : core_(std::move(core)) {}

  void processForwardResults(const CoreResults& results,
                             const lumora::search::RequestOptions& requestOptions,
                             SuggestionsCompletion completion);

  FacadeCore core_;
};

}  // namespace LumoraSearch::AddressAutofill
