// A count of the changes to what user-record searches read: every edit of a
// layer and every layer added to or taken from a matcher moves it on, so
// records found earlier can be told to still stand.
#pragma once

#include <cstdint>

namespace lumora::search {

uint64_t userRecordsEdition();
void advanceUserRecordsEdition();

}  // namespace lumora::search
