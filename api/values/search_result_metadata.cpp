/*
 * Builds the public place metadata from the core record, and gives it text-aware equality, a
 * matching hash and a stable stored form. Conversion wraps each core photo record in a short-lived
 * adapter, so images can be made through the shared image interface. Equality and hashing both go
 * through the text equivalence helpers for the attribute map and the phone, so values that compare
 * equal also hash alike. Encoding writes attribute keys in sorted order, and decoding reads them
 * back into the unordered map.
 */
#include "lumora/api/values/search_result_metadata.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "lumora/api/values/hashing.hpp"
#include "lumora/api/values/text_equivalence.hpp"

namespace LumoraSearch {
namespace {

// The core photo record behind the interface that images are made from.
class CorePhoto final : public CoreImageInfoProtocol {
 public:
  // Keeps only a reference to the record, so each adapter is valid only while that record lives;
  // imageOf builds and uses each one within a single expression.
  explicit CorePhoto(const lumora::search::ImageInfo& record) : record_(record) {}
  const std::string& url() const override { return record_.url; }
  uint32_t width() const override { return record_.width; }
  uint32_t height() const override { return record_.height; }

 private:
  const lumora::search::ImageInfo& record_;
};

// Folds a list of photo records into one image with one size per record, in list order; an absent
// or empty list gives no image.
std::optional<Image> imageOf(const std::optional<std::vector<lumora::search::ImageInfo>>& photos) {
  if (!photos || photos->empty()) return std::nullopt;
  std::vector<SizedImage> sizes;
  sizes.reserve(photos->size());
  for (const auto& photo : *photos)
    sizes.push_back(SizedImage::fromCore(CorePhoto(photo)));
  return Image(std::move(sizes));
}

}  // namespace

SearchResultMetadata SearchResultMetadata::fromCore(const lumora::search::ResultMetadata& core) {
  SearchResultMetadata metadata;
  metadata.data = core.data;
  metadata.phone = core.phone;
  if (core.website) metadata.website = lumora::host::Url::fromString(*core.website);
  if (core.reviewCount) metadata.reviewCount = *core.reviewCount;
  metadata.averageRating = core.avRating;
  if (core.openHours) metadata.openHours = OpenHours::fromCore(*core.openHours);
  metadata.primaryImage = imageOf(core.primaryPhoto);
  // All other photos together become a single image inside a one-element list, not one image per
  // photo; with no such photos, otherImages stays absent.
  if (auto other = imageOf(core.otherPhoto)) {
    metadata.otherImages = std::vector<Image>{std::move(*other)};
  }
  return metadata;
}

// Returns a copy of the stored text, so the result stays valid after the metadata changes; a
// missing key gives nothing.
std::optional<std::string> SearchResultMetadata::operator[](const std::string& name) const {
  const auto found = data.find(name);
  if (found == data.end()) return std::nullopt;
  return found->second;
}

// Attribute keys and values and the phone compare by canonical text, so differently composed
// Unicode spellings count as equal; every other field compares exactly.
bool SearchResultMetadata::operator==(const SearchResultMetadata& other) const {
  return textMapEqual(data, other.data) && primaryImage == other.primaryImage &&
         otherImages == other.otherImages && optionalTextEqual(phone, other.phone) &&
         website == other.website && reviewCount == other.reviewCount &&
         averageRating == other.averageRating && openHours == other.openHours;
}

}  // namespace LumoraSearch

using LumoraSearch::Image;
using LumoraSearch::OpenHours;
using LumoraSearch::SearchResultMetadata;

size_t std::hash<SearchResultMetadata>::operator()(const SearchResultMetadata& metadata) const {
  using namespace LumoraSearch;
  // Starts from the map hash, which does not depend on iteration order, then mixes each optional
  // field in a fixed order.
  size_t seed = textMapHash(metadata.data);
  hashOptional(seed, metadata.primaryImage, std::hash<Image>{});
  // The list hash starts from its length, so lists of different sizes already differ before their
  // images are mixed in.
  hashOptional(seed, metadata.otherImages, [](const std::vector<Image>& images) {
    size_t list = images.size();
    for (const auto& image : images)
      hashCombine(list, std::hash<Image>{}(image));
    return list;
  });
  // The phone is hashed by canonical text to agree with optionalTextEqual in operator==.
  hashOptional(seed, metadata.phone, [](const std::string& text) { return textHash(text); });
  hashOptional(seed, metadata.website, std::hash<lumora::host::Url>{});
  hashOptional(seed, metadata.reviewCount, std::hash<int64_t>{});
  hashOptional(seed, metadata.averageRating, hashDouble);
  hashOptional(seed, metadata.openHours, std::hash<OpenHours>{});
  return seed;
}

void lumora::host::Coding<SearchResultMetadata>::encode(const Encoder& encoder,
                                                        const SearchResultMetadata& value) {
  auto keyed = encoder.keyed();
  // Sorted keys, so that a file is the same for the same value; the
  // entries are not copied to sort them.
  std::vector<const std::pair<const std::string, std::string>*> entries;
  entries.reserve(value.data.size());
  for (const auto& entry : value.data)
    entries.push_back(&entry);
  // Keys in the map are unique, so ordering by key alone gives a total order.
  std::sort(entries.begin(), entries.end(),
            [](const auto* a, const auto* b) { return a->first < b->first; });
  const auto data = keyed.nestedKeyed("data");
  for (const auto* entry : entries)
    data.encode(entry->first, entry->second);
  // Each optional field goes under its own fixed key, and decode reads back exactly these keys.
  keyed.encodeIfPresent("primaryImage", value.primaryImage);
  keyed.encodeIfPresent("otherImages", value.otherImages);
  keyed.encodeIfPresent("phone", value.phone);
  keyed.encodeIfPresent("website", value.website);
  keyed.encodeIfPresent("reviewCount", value.reviewCount);
  keyed.encodeIfPresent("averageRating", value.averageRating);
  keyed.encodeIfPresent("openHours", value.openHours);
}

SearchResultMetadata lumora::host::Coding<SearchResultMetadata>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  SearchResultMetadata metadata;
  const auto data = keyed.nestedKeyed("data");
  metadata.data.reserve(data.count());
  // emplace keeps the first value if a key is seen again, so a repeated key in the stored
  // dictionary cannot overwrite an earlier entry.
  data.forEachEntry([&metadata](const std::string& key, const Decoder& value) {
    metadata.data.emplace(key, value.decode<std::string>());
  });
  metadata.primaryImage = keyed.decodeIfPresent<Image>("primaryImage");
  metadata.otherImages = keyed.decodeIfPresent<std::vector<Image>>("otherImages");
  metadata.phone = keyed.decodeIfPresent<std::string>("phone");
  metadata.website = keyed.decodeIfPresent<Url>("website");
  metadata.reviewCount = keyed.decodeIfPresent<int64_t>("reviewCount");
  metadata.averageRating = keyed.decodeIfPresent<double>("averageRating");
  metadata.openHours = keyed.decodeIfPresent<OpenHours>("openHours");
  return metadata;
}
