// The platform's error object: a domain, a code and text user information,
// equal when all three are equal.
#pragma once

#include <map>
#include <string>

namespace lumora::host {

struct PlatformError {
  static constexpr const char* kLocalizedDescriptionKey = "NSLocalizedDescription";
  static constexpr const char* kLocalizedFailureReasonKey = "NSLocalizedFailureReason";
  // File errors of the file manager, user defaults and property lists.
  static constexpr const char* kFileDomain = "NSCocoaErrorDomain";
  static constexpr const char* kPosixDomain = "NSPOSIXErrorDomain";

  std::string domain;
  long code = 0;
  std::map<std::string, std::string> userInfo;

  // The description entry, or "The operation couldn't be completed. (D error C.)".
  std::string localizedDescription() const;
  // Error Domain=D Code=C "description" UserInfo={key=value, ...}
  std::string description() const;

  static PlatformError posix(int errorNumber, const std::string& context);

  bool operator==(const PlatformError&) const = default;
};

}  // namespace lumora::host
