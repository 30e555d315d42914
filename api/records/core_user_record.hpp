// A record as the core user-record layers index it: centre always present,
// address part by part, index words from the extra words and three address
// parts, matching every type filter.
#pragma once

#include "lumora/api/values/address.hpp"
#include "lumora/api/values/indexable_record.hpp"
#include "lumora/model/user_record.hpp"

namespace LumoraSearch {

lumora::search::UserRecord toCoreUserRecord(const IndexableRecord& record);
lumora::search::SearchAddress toCoreAddress(const Address& address);

}  // namespace LumoraSearch
