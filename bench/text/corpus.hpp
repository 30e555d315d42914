// The fixed mixed corpus of place names the text benchmarks run over: ASCII
// street names, Latin Extended, Cyrillic, Greek and CJK, with house numbers.
#pragma once

#include <string>
#include <vector>

namespace bench_text {

// About 100,000 names, the same on every run.
const std::vector<std::string>& placeNames();

}  // namespace bench_text
