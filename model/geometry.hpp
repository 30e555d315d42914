// Points and boxes of the core: longitude first, in degrees (WGS84).
#pragma once

namespace lumora::search {

struct Point {
  double x = 0;  // longitude
  double y = 0;  // latitude
  bool operator==(const Point&) const = default;
};

struct LonLatBBox {
  Point min;  // south-west corner
  Point max;  // north-east corner
  bool operator==(const LonLatBBox&) const = default;
};

}  // namespace lumora::search
