/*
 * Builds, compares and codes favorite records. Each record keeps its data in one Fields value
 * behind fields_: the constructors fill it positionally, and the setters write through
 * fields_.change. Construction and setAddress both recompute descriptionText_ from the address, so
 * the two stay in step. A search result can be copied in, keeping its details but taking the id
 * and name from the caller. Coding writes every stored member by key except the description;
 * decoding rebuilds the record through the main constructor, then sets the three members that
 * constructor does not take.
 */
#include "lumora/api/records/favorite_record.hpp"

#include <algorithm>
#include <cctype>

#include "lumora/api/records/record_fields.hpp"
#include "lumora/api/values/text_equivalence.hpp"
#include "lumora/platform/common/util.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"

namespace LumoraSearch {
namespace {

// A given id is kept even when empty; only an absent one becomes a newly generated UUID. Each
// character goes through std::toupper, so letters turn upper-case and other characters stay; the
// unsigned char parameter keeps the argument non-negative for bytes above 127.
std::string idOrNewUuid(std::optional<std::string> id) {
  if (id) return std::move(*id);
  std::string uuid = lumora::common::util::generateUUID();
  std::transform(uuid.begin(), uuid.end(), uuid.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return uuid;
}

// No icon name gives no icon; otherwise the icon is whatever dovuFromRawValue yields for that
// exact text.
std::optional<Dovu> iconNamed(const OptionalText& iconName) {
  if (!iconName) return std::nullopt;
  return dovuFromRawValue(*iconName);
}

}  // namespace

// The four std::nullopt slots are, in declaration order, iconName_, additionalTokens_,
// estimatedTime_ and descriptionText_. The first three are filled only by setters or decoding.
FavoriteRecord::FavoriteRecord(std::optional<std::string> id, std::string name,
                               OptionalText matchingName, Coordinate coordinate,
                               std::optional<Address> address, std::optional<Dovu> dovuIcon,
                               std::optional<int64_t> serverIndex,
                               std::optional<SearchResultAccuracy> accuracy,
                               OptionalTexts categories,
                               std::optional<std::vector<RoutablePoint>> routablePoints,
                               SearchResultType resultType, SearchRequestOptions searchRequest,
                               std::optional<SearchResultMetadata> metadata)
    : fields_(Fields{idOrNewUuid(std::move(id)), std::move(name), std::move(matchingName),
                     coordinate, std::move(address), dovuIcon, serverIndex, accuracy, std::nullopt,
                     std::move(categories), std::move(routablePoints), std::move(resultType),
                     std::nullopt, std::nullopt, std::move(searchRequest), std::move(metadata),
                     std::nullopt}) {
  // Derived here rather than passed in, so the description always matches the stored address;
  // setAddress repeats the same step.
  fields_.unshared().descriptionText_ = mediumDescription(fields_->address_);
}

// The result's icon name, extra words and estimated time are not carried over and start empty; its
// icon name only picks the Dovu icon.
FavoriteRecord::FavoriteRecord(std::optional<std::string> id, std::string name,
                               const SearchResult& searchResult)
    : FavoriteRecord(
          std::move(id), std::move(name), searchResult.matchingName(), searchResult.coordinate(),
          searchResult.address(), iconNamed(searchResult.iconName()), searchResult.serverIndex(),
          searchResult.accuracy(), searchResult.categories(), searchResult.routablePoints(),
          searchResult.type(), searchResult.searchRequest(), searchResult.metadata()) {}

void FavoriteRecord::setAddress(std::optional<Address> address) {
  // Both members are set inside one change, so the description is always recomputed from the
  // address just stored.
  fields_.change([&](Fields& fields) {
    fields.address_ = std::move(address);
    fields.descriptionText_ = mediumDescription(fields.address_);
  });
}

std::string FavoriteRecord::dump() const {
  // Encodes through the Coding specialization below and dumps the stored form. When encoding
  // fails, the error's description is returned in place of the dump.
  auto tree = lumora::host::PropertyListEncoder::encodeValue(*this);
  return tree ? dumpStoredForm(*tree) : tree.error().description();
}

// Texts go through the text-equivalence helpers and the other members through their own ==.
// descriptionText_ is left out because it follows from address_.
bool FavoriteRecord::operator==(const FavoriteRecord& other) const {
  const Fields& a = *fields_;
  const Fields& b = *other.fields_;
  return textEqual(a.id_, b.id_) && textEqual(a.name_, b.name_) &&
         optionalTextEqual(a.matchingName_, b.matchingName_) &&
         a.coordinateCodable_ == b.coordinateCodable_ && a.address_ == b.address_ &&
         a.icon_ == b.icon_ && a.serverIndex_ == b.serverIndex_ && a.accuracy_ == b.accuracy_ &&
         optionalTextEqual(a.iconName_, b.iconName_) &&
         textListEqual(a.categories_, b.categories_) && a.routablePoints_ == b.routablePoints_ &&
         a.type_ == b.type_ && textSetEqual(a.additionalTokens_, b.additionalTokens_) &&
         a.estimatedTime_ == b.estimatedTime_ && a.searchRequest_ == b.searchRequest_ &&
         a.metadata_ == b.metadata_;
}

}  // namespace LumoraSearch

using LumoraSearch::FavoriteRecord;

void lumora::host::Coding<FavoriteRecord>::encode(const Encoder& encoder,
                                                  const FavoriteRecord& value) {
  auto keyed = encoder.keyed();
  // The id is written by encodeRecordId rather than keyed.encode; decoding reads it back as a
  // required string under "id".
  LumoraSearch::encodeRecordId(keyed, value.id());
  keyed.encode("name", value.name());
  keyed.encodeIfPresent("matchingName", value.matchingName());
  keyed.encode("coordinateCodable", value.coordinate());
  // Optional members are written only when present. Name, coordinate, type and searchRequest are
  // always written, and decoding reads them without IfPresent.
  keyed.encodeIfPresent("address", value.address());
  keyed.encodeIfPresent("icon", value.icon());
  keyed.encodeIfPresent("serverIndex", value.serverIndex());
  keyed.encodeIfPresent("accuracy", value.accuracy());
  keyed.encodeIfPresent("iconName", value.iconName());
  keyed.encodeIfPresent("categories", value.categories());
  keyed.encodeIfPresent("routablePoints", value.routablePoints());
  keyed.encode("type", value.type());
  keyed.encodeIfPresent("additionalTokens", value.additionalTokens());
  keyed.encodeIfPresent("estimatedTime", value.estimatedTime());
  keyed.encode("searchRequest", value.searchRequest());
  keyed.encodeIfPresent("metadata", value.metadata());
}

FavoriteRecord lumora::host::Coding<FavoriteRecord>::decode(const Decoder& decoder) {
  using namespace LumoraSearch;
  auto keyed = decoder.keyed();
  // The id is always present here, so the constructor keeps the stored id and never generates a
  // new one.
  auto id = keyed.decode<std::string>("id");
  auto name = keyed.decode<std::string>("name");
  auto matchingName = keyed.decodeIfPresent<std::string>("matchingName");
  auto coordinate = keyed.decode<Coordinate>("coordinateCodable");
  auto address = keyed.decodeIfPresent<Address>("address");
  auto icon = keyed.decodeIfPresent<Dovu>("icon");
  auto serverIndex = keyed.decodeIfPresent<int64_t>("serverIndex");
  auto accuracy = keyed.decodeIfPresent<SearchResultAccuracy>("accuracy");
  auto iconName = keyed.decodeIfPresent<std::string>("iconName");
  auto categories = keyed.decodeIfPresent<std::vector<std::string>>("categories");
  auto routablePoints = keyed.decodeIfPresent<std::vector<RoutablePoint>>("routablePoints");
  auto type = keyed.decode<SearchResultType>("type");
  auto tokens = keyed.decodeIfPresent<TextSet>("additionalTokens");
  auto estimatedTime = keyed.decodeIfPresent<DurationMeasurement>("estimatedTime");
  auto searchRequest = keyed.decode<SearchRequestOptions>("searchRequest");
  auto metadata = keyed.decodeIfPresent<SearchResultMetadata>("metadata");
  // The main constructor recomputes the description from the decoded address. Through friend
  // access to fields_, the icon name, extra words and estimated time it cannot take are then
  // written directly.
  FavoriteRecord record(std::move(id), std::move(name), std::move(matchingName), coordinate,
                        std::move(address), icon, serverIndex, accuracy, std::move(categories),
                        std::move(routablePoints), std::move(type), std::move(searchRequest),
                        std::move(metadata));
  auto& fields = record.fields_.unshared();
  fields.iconName_ = std::move(iconName);
  fields.additionalTokens_ = std::move(tokens);
  fields.estimatedTime_ = estimatedTime;
  return record;
}
