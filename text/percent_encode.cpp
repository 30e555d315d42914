/*
 * Copies the text so that ';' can become a space, then encodes it with the shared byte-wise
 * encoder and its unreserved-byte test.
 */
#include "lumora/text/percent_encode.hpp"

#include <algorithm>

#include "lumora/platform/common/percent_encoding.hpp"

namespace strings {

std::string percentEncode(const std::string& text) {
  std::string spaced = text;
  std::replace(spaced.begin(), spaced.end(), ';', ' ');
  return lumora::common::percentEncode(spaced, lumora::common::isUnreservedUrlByte);
}

}  // namespace strings
