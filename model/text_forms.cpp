/*
 * Produces the locale-independent text forms. Numbers are fixed at six decimals through
 * std::to_chars, and polylines are signed variable-length codes of deltas between coordinates
 * rounded by roundToInt32. Base64 works block by block over three bytes, and the time stamp comes
 * from strftime on local time.
 */
#include "lumora/model/text_forms.hpp"

#include <charconv>
#include <cmath>
#include <ctime>

#include "lumora/model/geo_utils.hpp"

namespace lumora::search {
namespace {

constexpr double kPolylinePrecision = 1000000.0;

// Differences of saturated values may leave the int32 range; they wrap as
// the format's 32-bit arithmetic does.
int32_t wrappingDifference(int32_t value, int32_t previous) {
  // Subtracting as unsigned avoids signed overflow. Example: INT32_MAX minus INT32_MIN wraps to
  // -1.
  return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(previous));
}

void appendSignedValue(std::string& out, int32_t delta) {
  // Shifting left and XOR-ing with the sign fill maps signed to unsigned so that small magnitudes
  // stay small: 0 gives 0, -1 gives 1, 1 gives 2 and -2 gives 3.
  uint32_t value = (static_cast<uint32_t>(delta) << 1) ^ static_cast<uint32_t>(delta >> 31);
  // Five bits go into each character, low bits first. Every character but the last has 0x20 set to
  // mark that more follow, and adding 63 keeps each character printable.
  while (value >= 0x20) {
    out += static_cast<char>((0x20 | (value & 0x1f)) + 63);
    value >>= 5;
  }
  out += static_cast<char>(value + 63);
}

}  // namespace

std::string formatDouble6(double value) {
  // The largest double has 309 integer digits, so 400 bytes hold any value with sign, point and
  // six decimals.
  char buffer[400];
  auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  if (error != std::errc{}) return "nan";
  return std::string(buffer, end);
}

std::string toString(const Point& point) {
  return formatDouble6(point.x) + "," + formatDouble6(point.y);
}

std::string encodePolyline6(const std::vector<Point>& points) {
  std::string out;
  // Deltas start from zero, so the first point is encoded as its full value.
  int32_t lastLat = 0;
  int32_t lastLon = 0;
  for (const auto& point : points) {
    const int32_t lat = roundToInt32(point.y * kPolylinePrecision);
    const int32_t lon = roundToInt32(point.x * kPolylinePrecision);
    appendSignedValue(out, wrappingDifference(lat, lastLat));
    appendSignedValue(out, wrappingDifference(lon, lastLon));
    lastLat = lat;
    lastLon = lon;
  }
  return out;
}

std::string base64Encode(const uint8_t* data, uint32_t size) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters per started three-byte group: 5 bytes give 8 characters.
  out.reserve((static_cast<size_t>(size) + 2) / 3 * 4);
  for (uint32_t i = 0; i < size; i += 3) {
    const uint32_t rest = size - i;
    uint32_t block = static_cast<uint32_t>(data[i]) << 16;
    if (rest > 1) block |= static_cast<uint32_t>(data[i + 1]) << 8;
    if (rest > 2) block |= data[i + 2];
    out += kAlphabet[(block >> 18) & 0x3f];
    out += kAlphabet[(block >> 12) & 0x3f];
    // A final group of one byte gets two '=' and a group of two bytes gets one, so the length is
    // always a multiple of four.
    out += rest > 1 ? kAlphabet[(block >> 6) & 0x3f] : '=';
    out += rest > 2 ? kAlphabet[block & 0x3f] : '=';
  }
  return out;
}

std::string getDateTimeISO8601() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r is the POSIX reentrant form, so concurrent calls do not share a static result.
  localtime_r(&now, &local);
  char buffer[64];
  // %z writes the offset as ±hhmm, without a colon.
  const size_t length = std::strftime(buffer, sizeof buffer, "%FT%T%z", &local);
  return std::string(buffer, length);
}

}  // namespace lumora::search
