// What the library knows of the system it runs on and the application that
// links it in.
#pragma once

#include <optional>
#include <string>

namespace lumora::common {

struct SystemInformation {
  std::string platform;
  std::string applicationName;
  std::string applicationVersion;
};

class SystemInformationProvider {
 public:
  // The operating system's name, and the application's name and version when
  // the host has set them; nothing when the system cannot be asked.
  static std::optional<SystemInformation> getSystemInformation();
  // Set once by the host at start-up.
  static void setApplication(std::string name, std::string version);
};

}  // namespace lumora::common
