// The search key computed the ICU way, as a yardstick: NFKD, marks dropped,
// full case folding, then the same Latin-to-ASCII spelling as the library.
#pragma once

#include <unicode/unorm2.h>

#include <string>
#include <vector>

namespace bench_text {

class IcuSearchKey {
 public:
  IcuSearchKey();
  std::string operator()(const std::string& text);

 private:
  const UNormalizer2* nfkd_;
  // Reused between calls so that only ICU's own work is measured.
  std::vector<UChar> utf16_;
  std::vector<UChar> decomposed_;
  std::vector<UChar> folded_;
};

}  // namespace bench_text
