// Text forms the service and telemetry read: coordinates, encoded polylines,
// Base64 and local time. Numbers never depend on the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumora/model/geometry.hpp"

namespace lumora::search {

// A number with six decimals and a decimal point.
std::string formatDouble6(double value);
// "<longitude>,<latitude>", each with six decimals.
std::string toString(const Point& point);
// The Encoded Polyline Algorithm Format at six decimals, latitude first.
std::string encodePolyline6(const std::vector<Point>& points);
// Standard Base64 with padding, no line breaks.
std::string base64Encode(const uint8_t* data, uint32_t size);
// The current local time as "%FT%T%z", for example 2024-05-01T13:45:10+0200.
std::string getDateTimeISO8601();

}  // namespace lumora::search
