// The application's report that something about a search went wrong: what
// it reports on (a result, a suggestion, one of its records, or a response
// that missed), why, and in the user's words. The feedback manager adds
// what the engine knows and sends it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lumora/api/values/core_search_response_protocol.hpp"
#include "lumora/api/values/indexable_record.hpp"
#include "lumora/api/values/search_response_info.hpp"
#include "lumora/api/values/search_suggestion.hpp"
#include "lumora/model/geometry.hpp"

namespace LumoraSearch {

// The application's identity and session, as the event reports them.
struct EventAppMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> userId;
  std::optional<std::string> sessionId;
};

class FeedbackEvent {
 public:
  enum class Reason { name, address, location, missingResult, other };
  static constexpr std::array<Reason, 5> allReasons = {
      Reason::name, Reason::address, Reason::location, Reason::missingResult, Reason::other};
  // "incorrect_name", "incorrect_address", "incorrect_location",
  // "cannot_find", "other_result_issue".
  static std::string_view rawValue(Reason reason);
  // Exact, case-sensitive match only.
  static std::optional<Reason> reasonFromRawValue(std::string_view text);

  // What was reported on. The first two come from the core and take their
  // template from it; the others take a local one.
  struct MissingResult {
    std::shared_ptr<const CoreSearchResponseProtocol> response;
  };
  struct CoreResult {
    std::shared_ptr<const CoreSearchResponseProtocol> response;
    std::shared_ptr<const CoreSearchResultProtocol> result;
  };
  struct UserRecord {
    std::shared_ptr<const IndexableRecord> record;
  };
  struct Suggestion {
    std::shared_ptr<const SearchSuggestion> record;
  };
  struct Result {
    std::shared_ptr<const SearchResult> record;
  };
  using EventType = std::variant<MissingResult, CoreResult, UserRecord, Suggestion, Result>;

  static std::shared_ptr<FeedbackEvent> fromUserRecord(
      std::shared_ptr<const IndexableRecord> userRecord, std::optional<std::string> reason,
      std::optional<std::string> text);
  // A result from the core is reported with its answer; a favorite as a
  // user record; any other result as itself.
  static std::shared_ptr<FeedbackEvent> fromRecord(std::shared_ptr<const SearchResult> record,
                                                   std::optional<std::string> reason,
                                                   std::optional<std::string> text);
  static std::shared_ptr<FeedbackEvent> fromRecord(std::shared_ptr<const SearchResult> record,
                                                   Reason reason, std::optional<std::string> text);
  static std::shared_ptr<FeedbackEvent> fromSuggestion(
      std::shared_ptr<const SearchSuggestion> suggestion, std::optional<std::string> reason,
      std::optional<std::string> text);
  // A missed search; its reason is "cannot_find".
  static std::shared_ptr<FeedbackEvent> fromResponse(const SearchResponseInfo& response,
                                                     std::optional<std::string> text);

  FeedbackEvent(EventType type, std::optional<std::string> reason, std::optional<std::string> text,
                bool isReproducible)
      : reason(std::move(reason)),
        text(std::move(text)),
        type_(std::move(type)),
        isReproducible_(isReproducible) {}

  // Free to change until the event is sent.
  std::optional<std::string> reason;
  std::optional<std::string> text;
  std::optional<std::string> keyboardLocale;
  std::optional<std::string> deviceOrientation;
  std::optional<std::vector<uint8_t>> screenshotData;

  const std::optional<std::string>& sessionId() const { return metadata_.sessionId; }
  void setSessionId(std::optional<std::string> sessionId) {
    metadata_.sessionId = std::move(sessionId);
  }

  const EventType& type() const { return type_; }
  bool isReproducible() const { return isReproducible_; }
  const EventAppMetadata& metadata() const { return metadata_; }
  // The map viewport; the feedback manager sets it when it sends the event.
  const std::optional<lumora::search::LonLatBBox>& viewPort() const { return viewPort_; }
  void setViewPort(std::optional<lumora::search::LonLatBBox> viewPort) {
    viewPort_ = std::move(viewPort);
  }

 private:
  std::optional<lumora::search::LonLatBBox> viewPort_;
  EventAppMetadata metadata_;
  EventType type_;
  bool isReproducible_;
};

}  // namespace LumoraSearch
