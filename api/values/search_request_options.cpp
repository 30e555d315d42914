/*
 * Supplies equality, hashing and coding for search request options. The query is compared with
 * textEqual and hashed with textHash, so options that compare equal also hash equal. Coding writes
 * the query under "query" and the proximity under "proximityCodable" only when it is set.
 */
#include "lumora/api/values/search_request_options.hpp"

#include "lumora/api/values/text_equivalence.hpp"

namespace LumoraSearch {

bool SearchRequestOptions::operator==(const SearchRequestOptions& other) const {
  // Compares queries with textEqual rather than ==; the hash below must use the matching textHash,
  // or equal options could land in different buckets.
  return textEqual(query_, other.query_) && proximity_ == other.proximity_;
}

}  // namespace LumoraSearch

using LumoraSearch::SearchRequestOptions;

size_t std::hash<SearchRequestOptions>::operator()(const SearchRequestOptions& options) const {
  size_t seed = LumoraSearch::textHash(options.query());
  // Folds the optional proximity into the query's seed, so the hash covers the same two fields as
  // equality.
  LumoraSearch::hashOptional(seed, options.proximity(), LumoraSearch::hashCoordinate);
  return seed;
}

void lumora::host::Coding<SearchRequestOptions>::encode(const Encoder& encoder,
                                                        const SearchRequestOptions& value) {
  auto keyed = encoder.keyed();
  keyed.encode("query", value.query());
  // No "proximityCodable" key is written when proximity is absent.
  keyed.encodeIfPresent("proximityCodable", value.proximity());
}

SearchRequestOptions lumora::host::Coding<SearchRequestOptions>::decode(const Decoder& decoder) {
  auto keyed = decoder.keyed();
  auto query = keyed.decode<std::string>("query");
  // A missing "proximityCodable" key decodes as an absent proximity.
  return {std::move(query), keyed.decodeIfPresent<LocationCoordinate2D>("proximityCodable")};
}
