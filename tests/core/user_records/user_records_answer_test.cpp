// The answer to a forward search with user-record layers, as the online
// session assembles it (user-record search, server results matched to the
// records, the caller's limit), compared over random layers and queries with a
// plain reference: every record scanned, every result built in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "lumora/core/results/first_name.hpp"
#include "lumora/core/results/search_response_builder.hpp"
#include "lumora/core/user_records/user_records_search.hpp"
#include "lumora/model/geo_utils.hpp"
#include "lumora/text/affixes.hpp"
#include "lumora/text/tokenize.hpp"
#include "tests/core/user_records/layers_fixture.hpp"
#include "tests/support/user_record_builder.hpp"

namespace lumora::search {
namespace {

// Splits on single spaces through tokenize_ex, keeping each piece the tokenizer reports.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  strings::tokenize_ex(text, " ", [&](std::string_view word) { words.emplace_back(word); });
  return words;
}

// Whether every word of `text` is among `words`, the last one possibly begun.
bool holdsWords(const std::vector<std::string>& words, const std::string& text, bool lastIsPrefix) {
  // A text with no words matches nothing, so a query of only spaces finds no record.
  const auto wanted = wordsOf(text);
  if (wanted.empty()) return false;
  // Each wanted word is checked against the words on its own, so two wanted words may match the
  // same record word. With words {cafe, bar} and text "bar ca", a begun last word matches, because
  // "ca" starts "cafe". With lastIsPrefix false it fails, since "ca" must equal a whole word.
  for (size_t i = 0; i < wanted.size(); ++i) {
    const bool prefix = lastIsPrefix && i + 1 == wanted.size();
    const bool found = std::any_of(words.begin(), words.end(), [&](const std::string& word) {
      return prefix ? strings::startsWith(word, wanted[i]) : word == wanted[i];
    });
    if (!found) return false;
  }
  return true;
}

std::vector<std::string> normalizedWords(const std::optional<std::vector<std::string>>& texts,
                                         std::vector<std::string> words = {}) {
  for (const auto& text : texts.value_or(std::vector<std::string>{})) {
    for (auto& word : wordsOf(UserRecordsLayerImpl::normalize(text)))
      words.push_back(std::move(word));
  }
  return words;
}

std::optional<double> distanceFrom(const std::optional<Point>& origin,
                                   const std::optional<Point>& center) {
  if (!origin || !center) return std::nullopt;
  const double squareKm = PreciseNearbyDistance(origin->y).squareDistanceKm(*center, *origin);
  if (squareKm > 40000.0) return distanceOnEarth(*center, *origin);
  return std::sqrt(squareKm) * 1000.0;
}

// A record's result in full, as the caller receives it.
SearchResult recordResult(const UserRecord& record, const UserRecordsLayerImpl& layer,
                          const std::optional<Point>& origin) {
  // Builds what the session should return for a record nobody on the server matched: the language
  // is always "def", and the record id doubles as the result id.
  SearchResult result;
  result.id = record.id;
  result.userRecordID = record.id;
  result.types = {ResultType::UserRecord};
  result.names = {record.name};
  result.languages = {"def"};
  SearchAddress address = record.address.value_or(SearchAddress{});
  // An empty house number is dropped rather than kept as "", while a missing street becomes "". So
  // every record result has a street and never an empty house number.
  if (address.houseNumber && address.houseNumber->empty()) address.houseNumber.reset();
  address.street = address.street.value_or("");
  result.addresses = std::vector<SearchAddress>{address};
  result.center = record.center;
  // A layer with an empty name leaves result.layer unset, but the priority is always copied.
  if (!layer.name().empty()) result.layer = layer.name();
  result.userRecordPriority = layer.priority();
  result.distance = distanceFrom(origin, record.center);
  return result;
}

// Each listed query type admits exactly one result type. Every other query type admits only Place.
bool allowedResultType(QueryType query, ResultType type) {
  switch (query) {
    case QueryType::Postcode:
      return type == ResultType::Postcode;
    case QueryType::Street:
      return type == ResultType::Street;
    case QueryType::Address:
      return type == ResultType::Address;
    case QueryType::Poi:
      return type == ResultType::Poi;
    case QueryType::Category:
      return type == ResultType::Category;
    case QueryType::Brand:
      return type == ResultType::Brand;
    default:
      return type == ResultType::Place;
  }
}

// Type filter: a record with an Unknown fromType, or a request with no types or an empty list,
// passes. Otherwise at least one requested query type must admit the record's type.
bool allowed(const UserRecord& record, const SearchOptions& options) {
  const auto& types = options.types;
  if (record.fromType != ResultType::Unknown && types && !types->empty() &&
      std::none_of(types->begin(), types->end(),
                   [&](QueryType type) { return allowedResultType(type, record.fromType); }))
    return false;
  // A record without a center passes both the box and the distance checks.
  if (!record.center) return true;
  const Point& c = *record.center;
  if (const auto& box = options.bbox) {
    // The box includes its edges on all four sides.
    if (!(box->min.x <= c.x && c.x <= box->max.x && box->min.y <= c.y && c.y <= box->max.y))
      return false;
  }
  // The distance limit applies only when both proximity and a threshold are given. Squares are
  // compared, so a 500 m threshold allows up to 250000 m².
  if (!options.proximity || !options.urDistanceThreshold) return true;
  const double squareMetres =
      PreciseNearbyDistance(options.proximity->y).squareDistanceKm(c, *options.proximity) * 1e6;
  // Written as not-greater, so a NaN distance counts as within the limit.
  return !(squareMetres > *options.urDistanceThreshold * *options.urDistanceThreshold);
}

// Points into the matcher's layers, so a Found is only good while the matcher is not modified.
struct Found {
  const UserRecord* record;
  const UserRecordsLayerImpl* layer;
};

// Of the records that `matches`, one per id: the first one met going through
// `texts`, and for each text the layers from the highest priority.
std::map<std::string, Found> scan(const UserRecordsLayersMatcher& matcher,
                                  const std::vector<std::string>& texts,
                                  const SearchOptions& options, auto matches) {
  // try_emplace keeps the first hit per id. Texts are scanned in order, then layers in matcher
  // order, so an earlier text or layer decides which copy of a shared id wins. The map then yields
  // records in string order of id, where "r10" comes before "r2".
  std::map<std::string, Found> found;
  for (const auto& text : texts) {
    for (const auto& layer : matcher.layers()) {
      for (const auto& stored : layer->records()) {
        if (matches(stored.record, text) && allowed(stored.record, options))
          found.try_emplace(stored.record.id, Found{&stored.record, layer.get()});
      }
    }
  }
  return found;
}

std::vector<Found> referenceSearch(const UserRecordsLayersMatcher& matcher,
                                   const std::vector<std::string>& categories,
                                   const std::string& query, const SearchOptions& options) {
  std::optional<std::map<std::string, Found>> found;
  if (!query.empty()) {
    // A query without a trailing space treats its last word as possibly unfinished. "caf" finds
    // "cafe", but "caf " does not.
    const bool lastIsPrefix = query.back() != ' ';
    found = scan(matcher, {query}, options, [&](const UserRecord& record, const std::string& text) {
      const auto words = normalizedWords(record.indexTokens,
                                         wordsOf(UserRecordsLayerImpl::normalize(record.name)));
      return holdsWords(words, text, lastIsPrefix);
    });
  }
  // Category words must match whole words of the record's categories. With both a query and
  // categories, only records found by both remain; with neither, the list is empty.
  if (!categories.empty()) {
    auto filed =
        scan(matcher, categories, options, [&](const UserRecord& record, const std::string& text) {
          return holdsWords(normalizedWords(record.categories), text, false);
        });
    if (found) {
      std::erase_if(*found, [&](const auto& entry) { return !filed.count(entry.first); });
    } else {
      found = std::move(filed);
    }
  }
  std::vector<Found> list;
  for (const auto& entry : found.value_or(std::map<std::string, Found>{}))
    list.push_back(entry.second);
  // Sorting is stable, so records at equal distance keep their id order. Records without a center
  // get minus infinity and come first; a NaN distance gets plus infinity and goes last.
  if (options.proximity) {
    const PreciseNearbyDistance nearby(options.proximity->y);
    const auto key = [&](const Found& f) {
      if (!f.record->center) return -std::numeric_limits<double>::infinity();
      const double d = nearby.squareDistanceKm(*options.proximity, *f.record->center);
      return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
    };
    std::stable_sort(list.begin(), list.end(),
                     [&](const Found& a, const Found& b) { return key(a) < key(b); });
  }
  return list;
}

// The whole answer: found records first (server results standing for a record
// among them), ordered by priority without near-duplicates, then the rest of
// the server's results, cut to the limit.
std::vector<SearchResult> referenceAnswer(const UserRecordsLayersMatcher& matcher,
                                          const std::vector<std::string>& categories,
                                          const std::string& query, const RequestOptions& request,
                                          const std::vector<FinalResult>& server,
                                          std::optional<uint32_t> limit) {
  // Records' own results, in search order, before any server result replaces one of them.
  std::vector<SearchResult> users;
  for (const Found& found : referenceSearch(matcher, categories, query, request.options))
    users.push_back(recordResult(*found.record, *found.layer, request.options.origin));

  // Converts the server results with no user records added, so matching below starts from plain
  // results.
  auto converted =
      SearchResponseBuilder(request, ResultsSet{server, "uuid"}, ResultsSet{}).build().results;
  std::vector<SearchResult> rest;
  std::map<std::string, SearchResult> matched;
  for (auto& result : converted.value()) {
    const auto match = matcher.findBestUserRecordMatch(result);
    // Unmatched server results keep their server order and follow every user-record result in the
    // answer.
    if (!match.record) {
      rest.push_back(std::move(result));
      continue;
    }
    result.userRecordID = match.record->id;
    result.layer = match.layerName;
    result.userRecordPriority = match.priority;
    // A matched result takes the record's name as its first name, unless the record's name is
    // empty. It is always retyped as UserRecord.
    if (!match.record->name.empty()) {
      if (result.names.empty()) result.names.emplace_back();
      result.names.front() = match.record->name;
    }
    result.types = {ResultType::UserRecord};
    // Per record id the first match is kept, but any later match whose first name equals the
    // record's name replaces it. For example, if s0 "bar" and then s1 "cafe" match a record named
    // "cafe", s1 wins. The last such match stays.
    auto [entry, inserted] = matched.try_emplace(match.record->id);
    if (inserted || firstName(result) == match.record->name) entry->second = std::move(result);
  }
  // The map runs in id order. A match takes the place of the record's own result, keeping its
  // position; a match for a record the search did not find is appended.
  for (auto& [id, result] : matched) {
    auto same = std::find_if(users.begin(), users.end(),
                             [&id = id](const SearchResult& user) { return user.id == id; });
    if (same != users.end()) {
      *same = std::move(result);
    } else {
      users.push_back(std::move(result));
    }
  }
  // Highest priority first. The stable sort keeps the order built above among equal priorities.
  std::stable_sort(users.begin(), users.end(), [](const SearchResult& a, const SearchResult& b) {
    return a.userRecordPriority > b.userRecordPriority;
  });
  std::vector<SearchResult> answer;
  for (auto& user : users) {
    // A missing center counts as Point{}, so two centerless results with the same first name
    // collapse into one.
    const Point p = user.center.value_or(Point{});
    // Each result is compared only with results already kept. Take A, B 6e-7 degrees east of A,
    // and C 1.2e-6 east, all with one name: B is dropped as a repeat of A. C is then compared with
    // A alone, is 1.2e-6 away, and is kept.
    const bool repeated = std::any_of(answer.begin(), answer.end(), [&](const SearchResult& kept) {
      const Point q = kept.center.value_or(Point{});
      return std::abs(p.x - q.x) < 1e-6 && std::abs(p.y - q.y) < 1e-6 &&
             firstName(kept) == firstName(user);
    });
    if (!repeated) answer.push_back(std::move(user));
  }
  answer.insert(answer.end(), rest.begin(), rest.end());
  // The limit cuts the whole answer, server results included. A limit of 0 empties it.
  if (limit && answer.size() > *limit) answer.resize(*limit);
  return answer;
}

// What the online session does with the same inputs: with the records' results
// made before the answer comes, or only once it is known which reach it.
std::vector<SearchResult> sessionAnswer(const UserRecordsLayersMatcher& matcher,
                                        const std::vector<std::string>& categories,
                                        const std::string& query, const RequestOptions& request,
                                        const std::vector<FinalResult>& server,
                                        std::optional<uint32_t> limit, bool madeAhead) {
  // Both variants match the found records with the matcher's finder, then apply the limit in
  // build.
  SearchResponseBuilder builder(request, ResultsSet{server, "uuid"});
  auto found = findUserRecords(matcher, categories, query, request);
  if (madeAhead) {
    // Made ahead, the records' results are prepared with the limit before matching. Otherwise the
    // raw found records go straight to the builder.
    builder.addUserRecords(SearchResponseBuilder::prepareUserRecords(request, found, limit));
  } else {
    builder.addUserRecords(std::move(found));
  }
  builder.matchWithUserRecords(matcher.finder());
  return builder.build(limit).results.value();
}

// Random layers, queries, options and server answers over a small vocabulary
// around one spot, so that words, ids, names and places often coincide.
class Scenario {
 public:
  // A fixed seed repeats the same scenario with the same standard library, which is why a failure
  // message names the seed.
  explicit Scenario(uint32_t seed) : random_(seed) {}

  // Uniform in 0 to n-1, so n must be at least 1; below(1) is always 0.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

  std::string word() { return kWords[below(kWords.size())]; }
  // One word plus below(most) more, giving 1 to most words. words(1) is always a single word.
  std::string words(size_t most) {
    std::string text = word();
    for (size_t n = below(most); n > 0; --n)
      text += " " + word();
    return text;
  }

  // 15% no place. Of the rest, 30% are one of the fixed near-coincident places, and the others lie
  // within 0.02 degrees of kSpot on each axis.
  std::optional<Point> place() {
    if (chance(0.15)) return std::nullopt;
    if (chance(0.3)) return kPlaces[below(kPlaces.size())];
    std::uniform_real_distribution<double> offset(-0.02, 0.02);
    return Point{kSpot.x + offset(random_), kSpot.y + offset(random_)};
  }

  UserRecord record() {
    UserRecord record;
    // Long ids share their first bytes, so they are told apart further in.
    record.id = (chance(0.3) ? "record-of-" : "r") + std::to_string(below(60));
    record.name = chance(0.05) ? "" : (chance(0.2) ? word() : words(3));
    if (chance(0.3)) record.name[0] = static_cast<char>(std::toupper(record.name[0]));
    record.center = place();
    if (chance(0.3)) {
      SearchAddress address;
      if (chance(0.5)) address.houseNumber = chance(0.2) ? "" : std::to_string(below(20));
      if (chance(0.6)) address.street = word() + " street";
      if (chance(0.5)) address.place = "Berlin";
      if (chance(0.3)) address.postcode = "10115";
      record.address = address;
    }
    if (chance(0.2)) record.indexTokens = std::vector<std::string>{word(), "home"};
    if (chance(0.4)) record.categories = std::vector<std::string>{words(1)};
    const ResultType types[] = {ResultType::Unknown, ResultType::Poi, ResultType::Address,
                                ResultType::Place};
    // Each of the four origin types is equally likely; Unknown skips the type filter.
    record.fromType = types[below(4)];
    // Now and then the previous record's name a step aside, so that chains
    // of places close to the next one but not to the one before arise.
    if (previous_.center && chance(0.15)) {
      record.name = previous_.name;
      record.center = Point{previous_.center->x + 6e-7, previous_.center->y};
    }
    previous_ = record;
    return record;
  }

  std::string query() {
    if (chance(0.05)) return chance(0.5) ? "" : " ";
    std::string text = words(2);
    // Trims 0 to 3 characters from the end, never the whole text, since the shortest word already
    // has 3 characters. "cafe" can become "cafe", "caf" or "ca".
    if (chance(0.6)) text.resize(text.size() - below(std::min<size_t>(text.size() - 1, 4)));
    if (chance(0.15)) text += ' ';
    return text;
  }

  // 80% give no categories. The rest give one or two single words.
  std::vector<std::string> categories() {
    std::vector<std::string> list;
    if (chance(0.2)) {
      for (size_t n = 1 + below(2); n > 0; --n)
        list.push_back(words(1));
    }
    return list;
  }

  RequestOptions request() {
    RequestOptions request;
    auto& options = request.options;
    if (chance(0.7)) options.proximity = place().value_or(kSpot);
    if (chance(0.5)) options.origin = place().value_or(kSpot);
    if (chance(0.2)) options.urDistanceThreshold = 500.0 + static_cast<double>(below(2000));
    if (chance(0.15)) options.bbox = LonLatBBox{{13.39, 52.49}, {13.42, 52.52}};
    if (chance(0.2)) options.types = std::vector<QueryType>{QueryType::Poi, QueryType::Street};
    return request;
  }

  // Server results, some of them on a record's place under its name or another.
  std::vector<FinalResult> server(const std::vector<UserRecord>& records) {
    std::vector<FinalResult> results;
    // Zero to seven results, with ids "s0" and up in order.
    for (size_t n = below(8); n > 0; --n) {
      const std::string id = "s" + std::to_string(results.size());
      if (!records.empty() && chance(0.5)) {
        const UserRecord& record = records[below(records.size())];
        results.push_back(serverResult(id, chance(0.7) ? record.name : words(2), record.center));
      } else {
        results.push_back(serverResult(id, words(2), place()));
      }
    }
    return results;
  }

  std::optional<uint32_t> limit() {
    if (chance(0.4)) return std::nullopt;
    // Limits run from 0 to 11, so 0 and limits below the answer's size both occur.
    return static_cast<uint32_t>(below(12));
  }

 private:
  // The words share beginnings ("ca" begins cafe, cake and car; "park" begins parking), so a begun
  // word often matches several.
  inline static const std::vector<std::string> kWords = {
      "cafe", "cake", "car", "home", "house", "park", "parking", "bar", "bakery", "berlin"};
  // Places a millionth of a degree apart or less, and one across the world.
  inline static const std::vector<Point> kPlaces = {kSpot,
                                                    {13.41, 52.51},
                                                    {13.4000001, 52.5000001},
                                                    {13.4000006, 52.5},
                                                    {13.4000012, 52.5},
                                                    {-13.4, 52.5}};
  std::mt19937 random_;
  // Starts without a center, so the first record of a scenario never copies a previous one.
  UserRecord previous_;
};

struct Answers : LayersFixture {};

TEST_F(Answers, MatchAPlainScanOfEveryRecord) {
  size_t withRecords = 0;
  size_t cut = 0;
  // 200 seeds with 8 queries each give 1600 reference answers, each compared against both session
  // variants.
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    // A fresh matcher per seed, so no layer from an earlier seed remains.
    matcher = UserRecordsLayersMatcher();
    Scenario scenario(seed);
    std::vector<UserRecord> all;
    const int32_t priorities[] = {100, 101, 100, 7};
    // below(4) gives zero to three layers: "history" at 100, "favorites" at 101 and an unnamed one
    // at 100. Equal priorities and an empty layer name both get exercised.
    for (size_t l = 0, layers = scenario.below(4); l < layers; ++l) {
      std::vector<UserRecord> records;
      for (size_t n = scenario.below(80); n > 0; --n)
        records.push_back(scenario.record());
      all.insert(all.end(), records.begin(), records.end());
      layer(l % 2 ? "favorites" : (l == 2 ? "" : "history"), priorities[l], std::move(records));
    }
    const auto server = scenario.server(all);
    for (int i = 0; i < 8; ++i) {
      // The query is normalized just as the layers normalize record text, because both answers
      // compare it word for word with normalized words.
      const std::string query = UserRecordsLayerImpl::normalize(scenario.query());
      const auto categories = scenario.categories();
      const auto request = scenario.request();
      const auto limit = scenario.limit();
      const auto expected = referenceAnswer(matcher, categories, query, request, server, limit);
      withRecords += std::any_of(expected.begin(), expected.end(),
                                 [](const SearchResult& result) { return result.userRecordID; });
      // A cut is counted when the answer is exactly as long as the limit, showing the limit was
      // reached.
      cut += limit && !expected.empty() && expected.size() == *limit;
      for (const bool madeAhead : {false, true}) {
        // Both ways of adding records must give an answer equal, result by result and in the same
        // order, to the plain scan.
        ASSERT_EQ(sessionAnswer(matcher, categories, query, request, server, limit, madeAhead),
                  expected)
            << "seed " << seed << ", query \"" << query << "\", made ahead " << madeAhead;
      }
    }
  }
  // The scenarios must often find records and often meet the limit.
  EXPECT_GT(withRecords, 500u);
  EXPECT_GT(cut, 200u);
}

}  // namespace
}  // namespace lumora::search
