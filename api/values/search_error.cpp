/*
 * Builds the platform-facing form of a search error. One domain string, shared by the whole
 * process and guarded by a mutex, is paired with a code chosen by the variant's case. A user-info
 * map holds a description and a failure reason, built by visiting the case. toPlatformError joins
 * the three, and the header's equality compares that result. So two errors with the same domain,
 * code and texts compare equal even when their payload objects differ.
 */
#include "lumora/api/values/search_error.hpp"

#include <charconv>

#include "lumora/api/values/search_suggestion.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace LumoraSearch {
namespace {

// Function-local statics are built on first use, so the lock and the domain exist before any
// caller reads them.
lumora::common::Mutex& domainMutex() {
  static lumora::common::Mutex mutex;
  return mutex;
}

// Starts as the default domain and is read or replaced only while domainMutex is held.
std::string& domainText() {
  static std::string domain = lumoraSearchErrorDomain;
  return domain;
}

// Lets std::visit take one lambda per case; each alternative must be covered or the visit fails to
// compile.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// For example, a reason described as "timeout" becomes "Error:[timeout]".
std::string reasonText(const SearchError::Reason& reason) {
  return "Error:[" + reason.description() + "]";
}

// A double as the platform prints it: shortest form, with ".0" when whole.
std::string numberText(double value) {
  char buffer[64];
  // to_chars without a format gives the shortest text that reads back to the same double.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, result.ptr);
  // A whole value such as 2 prints as "2" and becomes "2.0", while 1.5 stays "1.5". 1e+20 keeps
  // its exponent. "nan" and "inf" both contain 'n', so they get no suffix.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// Gives only the tail after "Layer:[", which callers write themselves. A null suggestion yields
// "Layer:[], Name:[]".
std::string layerAndName(const std::shared_ptr<const SearchResultSuggestion>& suggestion) {
  if (!suggestion) return "], Name:[]";
  return suggestion->dataLayerIdentifier() + "], Name:[" + suggestion->name() + "]";
}

}  // namespace

std::string SearchError::errorDomain() {
  // Returns a copy taken under the lock, so a concurrent setErrorDomain cannot change the caller's
  // string.
  lumora::common::MutexLock lock(domainMutex());
  return domainText();
}

void SearchError::setErrorDomain(std::string domain) {
  lumora::common::MutexLock lock(domainMutex());
  domainText() = std::move(domain);
}

long SearchError::errorCode() const {
  // Indexed by the variant's alternative index, so the Case order must not change. For example,
  // ReverseGeocodingFailed (index 7) gives -9 and SearchRequestCancelled (index 11) gives -10.
  // Entry 0 is never read, because Generic carries its own code.
  static constexpr long kCodes[] = {0, -3, -4, -5, -11, -7, -8, -9, -1, -2, -6, -10};
  if (const auto* generic = std::get_if<Generic>(&case_)) return generic->code;
  return kCodes[case_.index()];
}

std::map<std::string, std::string> SearchError::errorUserInfo() const {
  // Each lambda returns a description and a reason; cases without a reason give an empty string.
  auto [description, reason] = std::visit(
      Overloaded{
          [](const Generic& e) {
            return std::pair{e.message, std::string()};
          },
          [](const SearchRequestFailed& e) {
            return std::pair{std::string("Search Request Failed,"), reasonText(e.reason)};
          },
          [](const CategorySearchRequestFailed& e) {
            return std::pair{std::string("Category Search Request Failed,"), reasonText(e.reason)};
          },
          [](const FailedToRegisterDataProvider& e) {
            // A null provider leaves the brackets empty: "Failed To Register DataProvider:[],".
            const auto id = e.dataProvider ? e.dataProvider->providerIdentifier() : "";
            return std::pair{"Failed To Register DataProvider:[" + id + "],", reasonText(e.reason)};
          },
          [](const InternalSearchRequestError& e) {
            return std::pair{std::string("Internal Search Request Error,"),
                             "Error:[" + e.message + "]"};
          },
          [](const ResultResolutionFailed& e) {
            return std::pair{
                "Search Result resolution failed, Layer:[" + layerAndName(e.suggestion),
                std::string()};
          },
          [](const DataResolverNotFound& e) {
            return std::pair{"Data Resolver not Found, Layer:[" + layerAndName(e.suggestion),
                             std::string()};
          },
          [](const ReverseGeocodingFailed& e) {
            // Latitude 10 prints as "10.0" through numberText.
            return std::pair{"Reverse geocoding failed, Point:[CLLocationCoordinate2D(latitude: " +
                                 numberText(e.options.point.latitude) +
                                 ", longitude: " + numberText(e.options.point.longitude) + ")],",
                             reasonText(e.reason)};
          },
          [](const IncorrectEventTemplate&) {
            return std::pair{std::string("SearchEngine unable create event template"),
                             std::string()};
          },
          [](const IncorrectSearchResultForFeedback&) {
            return std::pair{std::string("Passed SearchResult invalid for feedback"),
                             std::string()};
          },
          [](const ResponseProcessingFailed&) {
            return std::pair{std::string("Search Response Processing Failed,"),
                             std::string("Probably got Nil CoreResponse")};
          },
          [](const SearchRequestCancelled&) {
            return std::pair{std::string("Search Request Cancelled,"), std::string()};
          },
      },
      case_);
  // Both keys are always set, even when the reason is empty.
  return {{lumora::host::PlatformError::kLocalizedDescriptionKey, std::move(description)},
          {lumora::host::PlatformError::kLocalizedFailureReasonKey, std::move(reason)}};
}

lumora::host::PlatformError SearchError::toPlatformError() const {
  // Reads the domain at call time, so setErrorDomain affects every later conversion, including
  // errors created earlier.
  return {errorDomain(), errorCode(), errorUserInfo()};
}

}  // namespace LumoraSearch
