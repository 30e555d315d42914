// The search history as the library keeps it: the history provider's record
// file in Application Support ($XDG_DATA_HOME/<app-id>/).
#pragma once

#include "samples/sample_output.hpp"

namespace sample {

// The file's place and, when it is there and reads, its records, newest first.
HistoryListing readHistoryFile();

}  // namespace sample
