// The user agent that the facades name when they ask for their activity
// reporter.
#pragma once

#include <string>

namespace LumoraSearch {

std::string reporterUserAgent();

}  // namespace LumoraSearch
