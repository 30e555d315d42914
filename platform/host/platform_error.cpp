/*
 * Builds the text forms of a PlatformError, and POSIX errors whose description joins a caller's
 * context with strerror.
 */
#include "lumora/platform/host/platform_error.hpp"

#include <cstring>

namespace lumora::host {

std::string PlatformError::localizedDescription() const {
  auto found = userInfo.find(kLocalizedDescriptionKey);
  if (found != userInfo.end()) return found->second;
  // The fallback uses a typographic apostrophe (U+2019), not an ASCII quote.
  return "The operation couldn\u2019t be completed. (" + domain + " error " + std::to_string(code) +
         ".)";
}

std::string PlatformError::description() const {
  std::string text = "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" +
                     localizedDescription() + "\"";
  if (!userInfo.empty()) {
    text += " UserInfo={";
    bool first = true;
    // userInfo is a std::map, so entries print in key order, and the description entry appears
    // here as well.
    for (const auto& [key, value] : userInfo) {
      if (!first) text += ", ";
      first = false;
      text += key + "=" + value;
    }
    text += "}";
  }
  return text;
}

PlatformError PlatformError::posix(int errorNumber, const std::string& context) {
  return {kPosixDomain,
          errorNumber,
          {{kLocalizedDescriptionKey, context + ": " + std::strerror(errorNumber)}}};
}

}  // namespace lumora::host
