#include "lumora/platform/host/utf8_validation.hpp"

#include "lumora/platform/common/utf8_sequence.hpp"

namespace lumora::host {

bool isValidUtf8WithoutNul(std::string_view text) {
  while (!text.empty()) {
    const size_t length = common::utf8SequenceLength(text);
    if (length == 0 || text[0] == '\0') return false;
    text.remove_prefix(length);
  }
  return true;
}

}  // namespace lumora::host
