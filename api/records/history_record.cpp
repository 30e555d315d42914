#include "lumora/api/records/history_record.hpp"

#include "lumora/api/records/record_fields.hpp"
#include "lumora/api/values/text_equivalence.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {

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
    : iconName_(kDefaultIconName),
      id_(std::move(id)),
      name_(std::move(name)),
      serverIndex_(serverIndex),
      accuracy_(accuracy),
      matchingName_(std::move(matchingName)),
      coordinateCodable_(coordinate),
      timestamp_(timestamp),
      historyType_(historyType),
      type_(std::move(type)),
      metadata_(std::move(metadata)),
      address_(std::move(address)),
      categories_(std::move(categories)),
      searchRequest_(std::move(searchRequest)),
      routablePoints_(std::move(routablePoints)),
      descriptionText_(mediumDescription(address_)) {}

HistoryRecord::HistoryRecord(HistoryType historyType, const SearchResult& searchResult,
                             lumora::host::Date timestamp)
    : HistoryRecord(searchResult.id(), searchResult.name(), searchResult.matchingName(),
                    searchResult.serverIndex(), searchResult.accuracy(), searchResult.coordinate(),
                    timestamp, historyType, searchResult.type(), searchResult.address(),
                    searchResult.metadata(), searchResult.categories(),
                    searchResult.searchRequest(), searchResult.routablePoints()) {}

void HistoryRecord::setAddress(std::optional<Address> address) {
  address_ = std::move(address);
  descriptionText_ = mediumDescription(address_);
}

std::string HistoryRecord::dump() const {
  auto tree = lumora::host::PropertyListEncoder::encodeValue(*this);
  return tree ? dumpStoredForm(*tree) : tree.error().description();
}

bool HistoryRecord::operator==(const HistoryRecord& other) const {
  return optionalTextEqual(iconName_, other.iconName_) && textEqual(id_, other.id_) &&
         textEqual(name_, other.name_) && serverIndex_ == other.serverIndex_ &&
         accuracy_ == other.accuracy_ && optionalTextEqual(matchingName_, other.matchingName_) &&
         coordinateCodable_ == other.coordinateCodable_ && timestamp_ == other.timestamp_ &&
         historyType_ == other.historyType_ && type_ == other.type_ &&
         estimatedTime_ == other.estimatedTime_ && metadata_ == other.metadata_ &&
         address_ == other.address_ && textSetEqual(additionalTokens_, other.additionalTokens_) &&
         textListEqual(categories_, other.categories_) && searchRequest_ == other.searchRequest_ &&
         routablePoints_ == other.routablePoints_;
}

}  // namespace LumoraSearch

using LumoraSearch::HistoryRecord;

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
  hashCombine(seed, static_cast<size_t>(HistoryRecord::rawValue(record.historyType())));
  hashCombine(seed, std::hash<SearchResultType>{}(record.type()));
  hashOptionalValue(seed, record.estimatedTime());
  hashOptionalValue(seed, record.metadata());
  hashOptionalValue(seed, record.address());
  hashTextSet(seed, record.additionalTokens());
  hashTextList(seed, record.categories());
  hashCombine(seed, std::hash<SearchRequestOptions>{}(record.searchRequest()));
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
  keyed.encodeIfPresent("iconName", value.iconName());
  LumoraSearch::encodeRecordId(keyed, value.id());
  keyed.encode("name", value.name());
  keyed.encodeIfPresent("serverIndex", value.serverIndex());
  keyed.encodeIfPresent("accuracy", value.accuracy());
  keyed.encodeIfPresent("matchingName", value.matchingName());
  keyed.encode("coordinateCodable", value.coordinate());
  keyed.encode("timestamp", value.timestamp());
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
  HistoryRecord record(std::move(id), std::move(name), std::move(matchingName), serverIndex,
                       accuracy, coordinate, timestamp, *historyType, std::move(type),
                       std::move(address), std::move(metadata), std::move(categories),
                       std::move(searchRequest), std::move(routablePoints));
  record.setIconName(std::move(iconName));
  record.setEstimatedTime(estimatedTime);
  record.setAdditionalTokens(std::move(tokens));
  return record;
}
