// A width and a height, as the platform sizes images.
#pragma once

namespace lumora::host {

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

}  // namespace lumora::host
