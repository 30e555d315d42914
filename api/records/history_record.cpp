/*
 * Builds, compares, hashes and codes history records. A record is made from its parts, or from a
 * search result plus a kind and a timestamp. Either way the icon name starts as "history icon",
 * and descriptionText_ is derived from the address, again whenever setAddress runs. Equality and
 * the hash cover the same stored members, with the description excluded. Coding writes the kind as
 * its integer, and decoding rejects any integer but 0, 1 and 2 before the record is rebuilt
 * through the main constructor; the three members that constructor does not take are set
 * afterwards.
 */
#include "lumora/api/records/history_record.hpp"

#include "lumora/api/records/record_fields.hpp"
#include "lumora/api/values/text_equivalence.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

// Range check first: 0, 1 and 2 map to result, query and category, while -1 or 3 give nothing,
// which decoding reports as corrupted data.
std::optional<HistoryRecord::HistoryType> HistoryRecord::historyTypeFromRawValue(int64_t rawValue) {
  if (rawValue < 0 || rawValue > 2) return std::nullopt;
  return static_cast<HistoryType>(rawValue);
}

HistoryRecord::HistoryRecord(std::string id, std::string name, OptionalText matchingName,
                             std::optional<int64_t> serverIndex,
                             std::optional<SearchResultAccuracy> accuracy, Coordinate coordinate,
                             lumora::host::Date timestamp, HistoryType historyType,
                             SearchResultType type, std::optional<Address> address,
                             std::optional<SearchResultMetadata> metadata, OptionalTexts categories,
                             SearchRequestOptions searchRequest,
                             std::optional<std::vector<RoutablePoint>> routablePoints)
    : fields_(Fields{kDefaultIconName, std::move(id), std::move(name), serverIndex, accuracy,
                     std::move(matchingName), coordinate, timestamp, historyType, std::move(type),
                     std::nullopt, std::move(metadata), std::move(address), std::nullopt,
                     std::move(categories), std::move(searchRequest), std::move(routablePoints),
                     std::nullopt}) {
  // Derived here so the description always matches the stored address.
  fields_.unshared().descriptionText_ = mediumDescription(fields_->address_);
}

// The record takes the result's own id, so two entries made from one result share an id. The
// result's icon name, extra words and estimated time are not copied.
HistoryRecord::HistoryRecord(HistoryType historyType, const SearchResult& searchResult,
                             lumora::host::Date timestamp)
    : HistoryRecord(searchResult.id(), searchResult.name(), searchResult.matchingName(),
                    searchResult.serverIndex(), searchResult.accuracy(), searchResult.coordinate(),
                    timestamp, historyType, searchResult.type(), searchResult.address(),
                    searchResult.metadata(), searchResult.categories(),
                    searchResult.searchRequest(), searchResult.routablePoints()) {}

void HistoryRecord::setAddress(std::optional<Address> address) {
  // Address and description are set inside the same change.
  fields_.change([&](Fields& fields) {
    fields.address_ = std::move(address);
    fields.descriptionText_ = mediumDescription(fields.address_);
  });
}

std::string HistoryRecord::dump() const {
  // When encoding fails, the error's description is returned in place of the dump.
  auto tree = lumora::host::PropertyListEncoder::encodeValue(*this);
  return tree ? dumpStoredForm(*tree) : tree.error().description();
}

// Texts use the text-equivalence helpers and the rest their own ==. descriptionText_ is left out
// since it follows from address_.
bool HistoryRecord::operator==(const HistoryRecord& other) const {
  const Fields& a = *fields_;
  const Fields& b = *other.fields_;
  return optionalTextEqual(a.iconName_, b.iconName_) && textEqual(a.id_, b.id_) &&
         textEqual(a.name_, b.name_) && a.serverIndex_ == b.serverIndex_ &&
         a.accuracy_ == b.accuracy_ && optionalTextEqual(a.matchingName_, b.matchingName_) &&
         a.coordinateCodable_ == b.coordinateCodable_ && a.timestamp_ == b.timestamp_ &&
         a.historyType_ == b.historyType_ && a.type_ == b.type_ &&
         a.estimatedTime_ == b.estimatedTime_ && a.metadata_ == b.metadata_ &&
         a.address_ == b.address_ && textSetEqual(a.additionalTokens_, b.additionalTokens_) &&
         textListEqual(a.categories_, b.categories_) && a.searchRequest_ == b.searchRequest_ &&
         a.routablePoints_ == b.routablePoints_;
}

}  // namespace LumoraSearch

using LumoraSearch::HistoryRecord;

// Starting from seed 0, folds the same members operator== compares, in the same order. Texts go
// through textHash, and optional members go through the optional helpers.
size_t std::hash<HistoryRecord>::operator()(const HistoryRecord& record) const {
  using namespace LumoraSearch;
  const auto text = [](const std::string& value) { return textHash(value); };
  size_t seed = 0;
  hashOptional(seed, record.iconName(), text);
  hashCombine(seed, textHash(record.id()));
  hashCombine(seed, textHash(record.name()));
  hashOptionalValue(seed, record.serverIndex());
  hashOptionalValue(seed, record.accuracy());
  hashOptional(seed, record.matchingName(), text);
  hashCombine(seed, hashCoordinate(record.coordinate()));
  hashCombine(seed, std::hash<lumora::host::Date>{}(record.timestamp()));
  // The kind enters as its raw integer, 0 to 2.
  hashCombine(seed, static_cast<size_t>(HistoryRecord::rawValue(record.historyType())));
  hashCombine(seed, std::hash<SearchResultType>{}(record.type()));
  hashOptionalValue(seed, record.estimatedTime());
  hashOptionalValue(seed, record.metadata());
  hashOptionalValue(seed, record.address());
  hashTextSet(seed, record.additionalTokens());
  hashTextList(seed, record.categories());
  hashCombine(seed, std::hash<SearchRequestOptions>{}(record.searchRequest()));
  // The list's size seeds its own value: an empty list gives 0, and a two-point list starts from 2
  // before each point's hash is folded in.
  hashOptional(seed, record.routablePoints(), [](const std::vector<RoutablePoint>& points) {
    size_t combined = points.size();
    for (const auto& point : points)
      hashCombine(combined, std::hash<RoutablePoint>{}(point));
    return combined;
  });
  return seed;
}

void lumora::host::Coding<HistoryRecord>::encode(const Encoder& encoder,
                                                 const HistoryRecord& value) {
  auto keyed = encoder.keyed();
  // Keys follow the member order. The id goes through encodeRecordId, and decoding reads it as a
  // required "id".
  keyed.encodeIfPresent("iconName", value.iconName());
  LumoraSearch::encodeRecordId(keyed, value.id());
  keyed.encode("name", value.name());
  keyed.encodeIfPresent("serverIndex", value.serverIndex());
  keyed.encodeIfPresent("accuracy", value.accuracy());
  keyed.encodeIfPresent("matchingName", value.matchingName());
  keyed.encode("coordinateCodable", value.coordinate());
  keyed.encode("timestamp", value.timestamp());
  // Stored as its integer, which decoding checks against the three kinds.
  keyed.encode("historyType", HistoryRecord::rawValue(value.historyType()));
  keyed.encode("type", value.type());
  keyed.encodeIfPresent("estimatedTime", value.estimatedTime());
  keyed.encodeIfPresent("metadata", value.metadata());
  keyed.encodeIfPresent("address", value.address());
  keyed.encodeIfPresent("additionalTokens", value.additionalTokens());
  keyed.encodeIfPresent("categories", value.categories());
  keyed.encode("searchRequest", value.searchRequest());
  keyed.encodeIfPresent("routablePoints", value.routablePoints());
}

HistoryRecord lumora::host::Coding<HistoryRecord>::decode(const Decoder& decoder) {
  using namespace LumoraSearch;
  auto keyed = decoder.keyed();
  auto iconName = keyed.decodeIfPresent<std::string>("iconName");
  auto id = keyed.decode<std::string>("id");
  auto name = keyed.decode<std::string>("name");
  auto serverIndex = keyed.decodeIfPresent<int64_t>("serverIndex");
  auto accuracy = keyed.decodeIfPresent<SearchResultAccuracy>("accuracy");
  auto matchingName = keyed.decodeIfPresent<std::string>("matchingName");
  auto coordinate = keyed.decode<Coordinate>("coordinateCodable");
  auto timestamp = keyed.decode<Date>("timestamp");
  // Read as a plain integer first, so an out-of-range value can be reported by number on the
  // historyType key. For example, 5 gives "Cannot initialize HistoryType from invalid Int value
  // 5".
  const auto rawType = keyed.decode<int64_t>("historyType");
  const auto historyType = HistoryRecord::historyTypeFromRawValue(rawType);
  if (!historyType) {
    keyed.decoderFor("historyType")
        .throwDataCorrupted("Cannot initialize HistoryType from invalid Int value " +
                            std::to_string(rawType));
  }
  auto type = keyed.decode<SearchResultType>("type");
  auto estimatedTime = keyed.decodeIfPresent<DurationMeasurement>("estimatedTime");
  auto metadata = keyed.decodeIfPresent<SearchResultMetadata>("metadata");
  auto address = keyed.decodeIfPresent<Address>("address");
  auto tokens = keyed.decodeIfPresent<TextSet>("additionalTokens");
  auto categories = keyed.decodeIfPresent<std::vector<std::string>>("categories");
  auto searchRequest = keyed.decode<SearchRequestOptions>("searchRequest");
  auto routablePoints = keyed.decodeIfPresent<std::vector<RoutablePoint>>("routablePoints");
  // *historyType is used only past the check above. The constructor sets the default icon name and
  // the stored icon name then replaces it, so a record stored without one decodes with none.
  HistoryRecord record(std::move(id), std::move(name), std::move(matchingName), serverIndex,
                       accuracy, coordinate, timestamp, *historyType, std::move(type),
                       std::move(address), std::move(metadata), std::move(categories),
                       std::move(searchRequest), std::move(routablePoints));
  // Friend access lets decoding set the members the constructor does not take.
  auto& fields = record.fields_.unshared();
  fields.iconName_ = std::move(iconName);
  fields.estimatedTime_ = estimatedTime;
  fields.additionalTokens_ = std::move(tokens);
  return record;
}
