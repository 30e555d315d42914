/*
 * Converts one parsed service answer and any user records into a SearchResponse. The constructor
 * turns the server results into SearchResults at once. User-record entries are added by
 * `addUserRecords`, either as bare indices into `foundRecords_` or as results made ahead by
 * `prepareUserRecords`. `matchWithUserRecords` moves server results that stand for a record into
 * `userResults_`, then orders and deduplicates them. `build` then makes each entry into a result
 * only if it fits the limit, and it moves state out, so it must come last.
 */
#include "lumora/core/results/search_response_builder.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <span>
#include <utility>

#include "lumora/core/results/first_name.hpp"
#include "lumora/model/geo_utils.hpp"
#include "lumora/text/affixes.hpp"

namespace lumora::search {
namespace {

// Beyond this many square kilometres (200 km) the flat approximation gives way
// to the great circle.
constexpr double kFlatDistanceLimitKm2 = 40000.0;
// Results made ahead leave room for this many server results after them.
constexpr size_t kServerResultsRoom = 16;

// Exactly one type, and it is UserRecord; a result that also carries other types still counts as a
// server result.
bool isUserRecordResult(const std::vector<ResultType>& types) {
  return types.size() == 1 && types.front() == ResultType::UserRecord;
}

// Empty text becomes no value, so the response leaves the field absent instead of holding an empty
// string; the overload below does the same for lists.
std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

template <typename T>
std::optional<std::vector<T>> nonEmpty(std::vector<T> list) {
  if (list.empty()) return std::nullopt;
  return list;
}

// Returns metres on the flat approximation: a squared distance of 2.25 km² gives 1.5 km, so 1500
// m. Above 40000 km² the great-circle `distanceOnEarth` is used instead, and a missing reference
// or centre gives no distance.
std::optional<double> distanceFrom(const std::optional<Point>& reference,
                                   const std::optional<Point>& center) {
  if (!reference || !center) return std::nullopt;
  const double squareKm = PreciseNearbyDistance(reference->y).squareDistanceKm(*center, *reference);
  if (squareKm > kFlatDistanceLimitKm2) return distanceOnEarth(*center, *reference);
  return std::sqrt(squareKm) * 1000.0;
}

// Moves what it can out of `parsed`, so `parsed` is spent afterwards; `index` becomes the server
// index only for results that are not user records.
SearchResult toSearchResult(FinalResult parsed, const std::optional<Point>& reference,
                            uint32_t index) {
  SearchResult result;
  result.id = std::move(parsed.id);
  result.types = parsed.types;
  const auto& address = parsed.address;
  // An address list exists only when some address part is present; it then holds one address per
  // language, aligned with `names`.
  if (!address.houseNumber.empty() || !address.streets.empty() || !address.context.empty())
    result.addresses.emplace();
  const auto languageCount = static_cast<int32_t>(parsed.languages.size());
  for (int32_t i = 0; i < languageCount; ++i) {
    result.names.push_back(parsed.getName(i));
    if (result.addresses) result.addresses->push_back(parsed.getAddress(i));
  }
  result.descrAddress = nonEmpty(std::move(parsed.descrAddress));
  result.matchingName = nonEmpty(std::move(parsed.matchingName));
  result.fullAddress = nonEmpty(std::move(parsed.address.fullAddress));

  // The default language goes first; only it and the first trade places.
  const int32_t defaultLanguage = parsed.getDefLangIndex();
  result.languages = std::move(parsed.languages);
  // Index 0 needs no swap, and the same swap keeps languages, names and addresses aligned.
  if (defaultLanguage > 0) {
    std::swap(result.languages[0], result.languages[defaultLanguage]);
    std::swap(result.names[0], result.names[defaultLanguage]);
    if (result.addresses) std::swap((*result.addresses)[0], (*result.addresses)[defaultLanguage]);
  }

  result.center = parsed.center;
  result.accuracy = parsed.accuracy;
  result.routablePoints = nonEmpty(std::move(parsed.routablePoints));
  result.action = std::move(parsed.action);
  result.categories = nonEmpty(std::move(parsed.categories));
  result.icon = nonEmpty(std::move(parsed.icon));
  result.layer = nonEmpty(std::move(parsed.layer));
  result.userRecordPriority = parsed.userRecordPriority;
  result.metadata = std::move(parsed.metadata);
  result.externalIDs = std::move(parsed.externalIDs);
  // User-record results carry no server index, so user records passed to the constructor with
  // index 0 still get none.
  if (!isUserRecordResult(result.types)) result.serverIndex = index;
  result.eta = parsed.eta;
  // A distance given in the answer wins over one computed from the request's origin.
  result.distance = parsed.distance ? parsed.distance : distanceFrom(reference, result.center);
  return result;
}

// Fills a new result with a found record's: what a user-record result of the
// record's name, address and centre becomes.
void fillRecordResult(SearchResult& result, const UserRecordMatch& found,
                      const std::optional<Point>& reference) {
  const UserRecord& record = *found.record;
  result.id = record.id;
  result.types = {ResultType::UserRecord};
  result.names.push_back(record.name);
  SearchAddress& address = result.addresses.emplace().emplace_back();
  if (record.address) {
    address = *record.address;
    // An empty house number becomes no house number, while a missing street becomes an empty one,
    // so every record result has a street.
    if (address.houseNumber && address.houseNumber->empty()) address.houseNumber.reset();
  }
  if (!address.street) address.street.emplace();
  result.languages.emplace_back("def");
  result.center = record.center;
  // An empty layer name is left absent here, whereas `markAsUserRecord` copies it as given.
  result.layer = nonEmpty(found.layerName);
  result.userRecordPriority = found.priority;
  result.distance = distanceFrom(reference, result.center);
  result.userRecordID = record.id;
}

// Turns a server result into the result of the record it stands for.
void markAsUserRecord(SearchResult& result, const UserRecordMatch& match) {
  result.userRecordID = match.record->id;
  result.layer = match.layerName;
  result.userRecordPriority = match.priority;
  // An empty record name leaves the server's names untouched; otherwise only the first name is
  // replaced.
  if (!match.record->name.empty()) {
    if (result.names.empty()) {
      result.names.push_back(match.record->name);
    } else {
      result.names.front() = match.record->name;
    }
  }
  result.types = {ResultType::UserRecord};
}

}  // namespace

SearchResponseBuilder::SearchResponseBuilder(RequestOptions request, Expected<ResultsSet> parsed,
                                             ResultsSet userRecords)
    : request_(std::move(request)) {
  // An error answer keeps the error and nothing else, so the user records passed here are dropped.
  if (!parsed) {
    results_ = makeError(std::move(parsed).error());
    return;
  }
  const std::optional<Point>& reference = request_.options.origin;
  responseUUID_ = std::move(parsed->responseUUID);
  auto& server = *results_;
  // Each server result's index is its position in the answer, counted from 0 as it is appended.
  server.reserve(parsed->results.size());
  for (auto& result : parsed->results)
    server.push_back(
        toSearchResult(std::move(result), reference, static_cast<uint32_t>(server.size())));
  userResults_.reserve(userRecords.results.size());
  for (auto& record : userRecords.results) {
    // User records given whole become made results at once and are their own user-record id.
    auto result = std::make_unique<SearchResult>(toSearchResult(std::move(record), reference, 0));
    result->userRecordID = result->id;
    userResults_.emplace_back(std::move(result));
  }
}

void SearchResponseBuilder::addUserRecords(std::vector<UserRecordMatch> found) {
  addUserRecords(PreparedUserRecords{std::move(found), {}, {}, std::nullopt, std::nullopt});
}

void SearchResponseBuilder::addUserRecords(PreparedUserRecords prepared) {
  // After an error answer the records are dropped, as `build` only returns the error.
  if (!results_) return;
  // Entries name their list by position, which stays valid as `foundRecords_` grows and
  // reallocates.
  const auto list = static_cast<uint32_t>(foundRecords_.size());
  const auto& added = foundRecords_.emplace_back(std::move(prepared));
  // A result made ahead holds a distance from the origin it was made for.
  const bool reusable = !added.resultOf.empty() && added.origin == request_.options.origin;
  userResults_.reserve(userResults_.size() + added.found.size());
  for (uint32_t i = 0; i < added.found.size(); ++i) {
    const FoundRecord record{list, i};
    // A result made ahead is reused only if it was made for this request's origin, since its
    // distance depends on it; found records cut from the prepared results stay bare indices.
    if (reusable && added.resultOf[i] != PreparedUserRecords::kNotMade) {
      userResults_.emplace_back(MadeAheadRecord{record, added.resultOf[i]});
    } else {
      userResults_.emplace_back(record);
    }
  }
}

PreparedUserRecords SearchResponseBuilder::prepareUserRecords(const RequestOptions& request,
                                                              std::vector<UserRecordMatch> found,
                                                              std::optional<uint32_t> limit) {
  PreparedUserRecords prepared{std::move(found), {}, {}, limit, request.options.origin};
  const std::span<const PreparedUserRecords> lists(&prepared, 1);
  std::vector<UserResultEntry> entries;
  entries.reserve(prepared.found.size());
  for (uint32_t i = 0; i < prepared.found.size(); ++i)
    entries.emplace_back(FoundRecord{0, i});
  orderByPriority(entries, lists);
  dropNearDuplicates(entries, lists);
  // Example: a limit of 10 with 7 records left after deduplication makes 7 results and reserves
  // room for 3 server results; with no limit every record is made, with room for 16 more.
  const size_t count = limit ? std::min<size_t>(entries.size(), *limit) : entries.size();
  const size_t room =
      limit ? std::min<size_t>(*limit - count, kServerResultsRoom) : kServerResultsRoom;
  prepared.results.reserve(count + room);
  // Maps each found record to its made result, or kNotMade when it was dropped as a duplicate or
  // fell past the limit.
  prepared.resultOf.assign(prepared.found.size(), PreparedUserRecords::kNotMade);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t index = std::get<FoundRecord>(entries[i]).index;
    fillRecordResult(prepared.results.emplace_back(), prepared.found[index], prepared.origin);
    prepared.resultOf[index] = static_cast<uint32_t>(i);
  }
  return prepared;
}

// The single list must be a prepared one, account for every user entry (no constructor or other
// added records), and match the current origin.
bool SearchResponseBuilder::onlyPrepared() const {
  return foundRecords_.size() == 1 && !foundRecords_.front().resultOf.empty() &&
         userResults_.size() == foundRecords_.front().found.size() &&
         foundRecords_.front().origin == request_.options.origin;
}

void SearchResponseBuilder::patchGeocodingV5Results() {
  if (!results_) return;
  for (auto& result : *results_) {
    // Only results whose types are exactly Address are patched.
    if (result.types != std::vector<ResultType>{ResultType::Address} || !result.addresses) continue;
    const size_t count = std::min(result.names.size(), result.addresses->size());
    for (size_t i = 0; i < count; ++i) {
      const auto& houseNumber = (*result.addresses)[i].houseNumber;
      if (!houseNumber) continue;
      std::string& name = result.names[i];
      // The house number goes where the full address puts it: "12" with "12 Main St, …" gives "12
      // Main St", while "Hauptstraße 12, …" gives "Hauptstraße 12". With no full address it goes
      // first.
      if (!result.fullAddress || strings::startsWith(*result.fullAddress, *houseNumber)) {
        name = *houseNumber + " " + name;
      } else {
        name += " " + *houseNumber;
      }
    }
  }
}

void SearchResponseBuilder::matchWithUserRecords(const UserRecordFinder& findMatch) {
  if (!results_) return;
  // Ordered, so that results which replace nothing are appended in id order.
  std::map<std::string, SearchResult> matched;
  std::vector<SearchResult> unmatched;
  // Results that match nothing keep their order and their original server index.
  for (auto& result : *results_) {
    const auto match = findMatch(result);
    if (!match.record) {
      unmatched.push_back(std::move(result));
      continue;
    }
    markAsUserRecord(result, match);
    const std::string& recordName = match.record->name;
    // Several server results may match one record: the first is kept, and a later one replaces it
    // when its first name equals the record's name.
    auto [entry, inserted] = matched.try_emplace(match.record->id);
    if (inserted || firstName(result) == recordName) entry->second = std::move(result);
  }
  *results_ = std::move(unmatched);

  for (auto& entry : matched) {
    const std::string& id = entry.first;
    auto made = std::make_unique<SearchResult>(std::move(entry.second));
    // A matched server result takes the place of the first user entry with the same record id;
    // otherwise it is appended.
    auto same = std::find_if(
        userResults_.begin(), userResults_.end(),
        [&](const UserResultEntry& user) { return keyOf(user, foundRecords_).id == id; });
    if (same == userResults_.end()) {
      userResults_.emplace_back(std::move(made));
    } else {
      *same = std::move(made);
    }
  }

  // The prepared results are already in the order that ordering gives.
  matchedNone_ = matched.empty() && onlyPrepared();
  // Ordering is skipped here only when the prepared list already holds every entry in order;
  // `build` then either uses that list or orders.
  if (matchedNone_) return;
  orderByPriority(userResults_, foundRecords_);
  dropNearDuplicates(userResults_, foundRecords_);
}

SearchResponse SearchResponseBuilder::build(std::optional<uint32_t> limit) {
  SearchResponse response;
  response.request = std::move(request_);
  response.responseUUID = std::move(responseUUID_);
  if (!results_) {
    response.results = makeError(std::move(results_).error());
    return response;
  }
  auto& list = *response.results;
  // The prepared results were ordered, deduplicated and cut for this exact limit (two absent
  // limits count as equal), so they are used as they lie.
  if (matchedNone_ && foundRecords_.front().limit == limit) {
    // The prepared results, then the server's up to the limit.
    list = std::move(foundRecords_.front().results);
    for (auto& result : *results_) {
      if (limit && list.size() >= *limit) break;
      list.push_back(std::move(result));
    }
    return response;
  }
  // A different limit invalidates the prepared cut, so the entries are ordered and deduplicated
  // here before being taken one by one.
  if (matchedNone_) {
    orderByPriority(userResults_, foundRecords_);
    dropNearDuplicates(userResults_, foundRecords_);
  }
  // Only what reaches the response becomes a result.
  size_t count = userResults_.size() + results_->size();
  // Example: a limit of 5 with 3 user entries and 4 server results takes all 3 user results and
  // the first 2 server results.
  if (limit) count = std::min<size_t>(count, *limit);
  list.reserve(count);
  const auto& origin = response.request.options.origin;
  for (auto& entry : userResults_) {
    if (list.size() == count) return response;
    if (auto* made = std::get_if<MadeUserResult>(&entry)) {
      list.push_back(std::move(**made));
    } else if (const auto* ahead = std::get_if<MadeAheadRecord>(&entry)) {
      // The made-ahead result is moved out of its list, so each one may be taken only once.
      list.push_back(std::move(foundRecords_[ahead->record.list].results[ahead->result]));
    } else {
      const auto& found = std::get<FoundRecord>(entry);
      // Bare found records become results only now, with distances from the request's origin.
      fillRecordResult(list.emplace_back(), foundRecords_[found.list].found[found.index], origin);
    }
  }
  for (auto& result : *results_) {
    if (list.size() == count) return response;
    list.push_back(std::move(result));
  }
  return response;
}

}  // namespace lumora::search
