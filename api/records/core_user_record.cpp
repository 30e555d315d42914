/*
 * Turns an indexable record into the core's user record. Id, name and centre are copied, the
 * address is copied part by part when present, and the index words are the record's extra words
 * plus three address parts.
 */
#include "lumora/api/records/core_user_record.hpp"

namespace LumoraSearch {

lumora::search::SearchAddress toCoreAddress(const Address& address) {
  return {address.houseNumber, address.street,   address.neighborhood,
          address.locality,    address.postcode, address.place,
          address.district,    address.region,   address.country};
}

lumora::search::UserRecord toCoreUserRecord(const IndexableRecord& record) {
  TextSet words = record.additionalTokens().value_or(TextSet{});
  const auto& address = record.address();
  if (address) {
    // House number, street and place each add their text only when set. With no address and no
    // extra words, the index list comes out empty.
    for (const auto* part : {&address->houseNumber, &address->street, &address->place})
      if (*part) words.insert(**part);
  }
  lumora::search::UserRecord core;
  core.id = record.id();
  core.name = record.name();
  core.center = toCorePoint(record.coordinate());
  if (address) core.address = toCoreAddress(*address);
  core.indexTokens = std::vector<std::string>(words.begin(), words.end());
  core.fromType = lumora::search::ResultType::Unknown;
  return core;
}

}  // namespace LumoraSearch
