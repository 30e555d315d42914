// The anonymous telemetry identity of this installation.
#pragma once

#include <string>

namespace lumora::common {

class TelemetryUtils {
 public:
  // A random id made on first use and kept in a private file under the data
  // folder (lumora/ in the XDG data folder: $XDG_DATA_HOME when absolute,
  // else ~/.local/share), so it stays the same across launches and for
  // processes that start together; a file that holds no id is replaced. Kept
  // in memory only when no file can be written.
  static std::string getUserID();
};

}  // namespace lumora::common
