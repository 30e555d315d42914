/*
 * Maps each feedback reason to its wire text and back, and chooses the event type for each kind of
 * thing the application reports on. A record or suggestion that implements CoreResponseProvider
 * becomes a CoreResult carrying its core answer and is marked reproducible. Any other record or
 * suggestion is wrapped as a user record, suggestion or result and is not reproducible. A missed
 * response is always a MissingResult with the reason "cannot_find".
 */
#include "lumora/api/feedback/feedback_event.hpp"

#include "lumora/api/records/favorite_record.hpp"
#include "lumora/api/records/history_record.hpp"
#include "lumora/api/values/core_search_result_response.hpp"

namespace LumoraSearch {
namespace {

// The index of each text must equal the value of its Reason enumerator: rawValue and
// reasonFromRawValue both convert between them by position.
constexpr std::array<std::string_view, 5> kReasonTexts = {"incorrect_name", "incorrect_address",
                                                          "incorrect_location", "cannot_find",
                                                          "other_result_issue"};

// The core answer and result behind a record made from one, if any.
template <typename Record>
std::optional<FeedbackEvent::CoreResult> coreBacking(const std::shared_ptr<const Record>& record) {
  // Only records whose dynamic type also implements CoreResponseProvider have a core backing.
  const auto* provider = dynamic_cast<const CoreResponseProvider*>(record.get());
  if (!provider) return std::nullopt;
  const auto& original = provider->originalResponse();
  return FeedbackEvent::CoreResult{original.coreResponse, original.coreResult};
}

}  // namespace

// The lookup works by enum value; for example Reason::missingResult (3) gives "cannot_find".
std::string_view FeedbackEvent::rawValue(Reason reason) {
  return kReasonTexts[static_cast<size_t>(reason)];
}

// This is a linear search, and the position of the match is cast back to a Reason.
std::optional<FeedbackEvent::Reason> FeedbackEvent::reasonFromRawValue(std::string_view text) {
  for (size_t i = 0; i < kReasonTexts.size(); ++i) {
    if (kReasonTexts[i] == text) return static_cast<Reason>(i);
  }
  return std::nullopt;
}

// User records are never reproducible.
std::shared_ptr<FeedbackEvent> FeedbackEvent::fromUserRecord(
    std::shared_ptr<const IndexableRecord> userRecord, std::optional<std::string> reason,
    std::optional<std::string> text) {
  return std::make_shared<FeedbackEvent>(UserRecord{std::move(userRecord)}, std::move(reason),
                                         std::move(text), false);
}

std::shared_ptr<FeedbackEvent> FeedbackEvent::fromRecord(std::shared_ptr<const SearchResult> record,
                                                         std::optional<std::string> reason,
                                                         std::optional<std::string> text) {
  // The core backing is tested before the record kinds, so a history or favorite record that came
  // from the core is reported with its core answer.
  if (auto backing = coreBacking(record)) {
    return std::make_shared<FeedbackEvent>(std::move(*backing), std::move(reason), std::move(text),
                                           true);
  }
  // A history record that has no core backing is reported as a plain result.
  if (std::dynamic_pointer_cast<const HistoryRecord>(record)) {
    return std::make_shared<FeedbackEvent>(Result{std::move(record)}, std::move(reason),
                                           std::move(text), false);
  }
  // A favorite goes through fromUserRecord, so it is reported with a user-record template and is
  // not reproducible.
  if (auto favorite = std::dynamic_pointer_cast<const FavoriteRecord>(record)) {
    return fromUserRecord(std::move(favorite), std::move(reason), std::move(text));
  }
  return std::make_shared<FeedbackEvent>(Result{std::move(record)}, std::move(reason),
                                         std::move(text), false);
}

std::shared_ptr<FeedbackEvent> FeedbackEvent::fromRecord(std::shared_ptr<const SearchResult> record,
                                                         Reason reason,
                                                         std::optional<std::string> text) {
  // The enum is turned into its wire text and then handled like any text reason.
  return fromRecord(std::move(record), std::string(rawValue(reason)), std::move(text));
}

std::shared_ptr<FeedbackEvent> FeedbackEvent::fromSuggestion(
    std::shared_ptr<const SearchSuggestion> suggestion, std::optional<std::string> reason,
    std::optional<std::string> text) {
  // As with records, the core backing takes precedence.
  if (auto backing = coreBacking(suggestion)) {
    return std::make_shared<FeedbackEvent>(std::move(*backing), std::move(reason), std::move(text),
                                           true);
  }
  return std::make_shared<FeedbackEvent>(Suggestion{std::move(suggestion)}, std::move(reason),
                                         std::move(text), false);
}

std::shared_ptr<FeedbackEvent> FeedbackEvent::fromResponse(const SearchResponseInfo& response,
                                                           std::optional<std::string> text) {
  const auto& suggestion = response.suggestion();
  // The event is reproducible unless the response came from a category suggestion; a response with
  // no suggestion counts as reproducible.
  const bool isReproducible =
      !suggestion || suggestion->suggestionType().kind() != SearchSuggestType::Case::category;
  return std::make_shared<FeedbackEvent>(MissingResult{response.coreResponse()},
                                         std::string(rawValue(Reason::missingResult)),
                                         std::move(text), isReproducible);
}

}  // namespace LumoraSearch
