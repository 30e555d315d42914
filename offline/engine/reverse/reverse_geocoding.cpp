/*
 * For a point and a radius, finds the nearest POI that has a house number, together with its
 * street, and falls back to the nearest named street when no such POI is in range. Candidates come
 * from the context's lookup over a degree rectangle sized from the radius. Each is measured with
 * distance on Earth and sorted, and the first qualifying one is taken. The rectangle only bounds
 * the lookup; the radius is checked again against the measured distance.
 */
#include "lumora/offline/engine/reverse/reverse_geocoding.hpp"

#include <cmath>
#include <limits>

#include "lumora/model/geo_utils.hpp"

namespace search {

namespace {

constexpr double kDegreesPerMetre = 8.990679362704612e-6;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kLeastCosine = 1e-5;

double Distance(const kvist::Point& a, const kvist::Point& b) {
  return lumora::search::distanceOnEarth({a.x, a.y}, {b.x, b.y});
}

// Nearest point of segment a-b to q, in plain degrees.
kvist::Point NearestOnSegment(const kvist::Point& a, const kvist::Point& b, const kvist::Point& q) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // t is the projection of q onto the segment, scaled by its squared length. A value of 0 or less
  // maps to a, which also covers a == b without dividing by zero.
  const double t = (q.x - a.x) * dx + (q.y - a.y) * dy;
  if (t <= 0) return a;
  const double length2 = dx * dx + dy * dy;
  if (t >= length2) return b;
  // Example: a=(0,0), b=(2,0), q=(1,1) gives t=2 and length2=4, so the nearest point is (1,0). The
  // projection is taken in plain degrees and only then measured on Earth.
  return {a.x + dx * (t / length2), a.y + dy * (t / length2)};
}

double DistanceToLine(const std::vector<kvist::Point>& line, const kvist::Point& q) {
  // A line with fewer than two points gets the largest finite distance and sorts last.
  if (line.size() < 2) return std::numeric_limits<double>::max();
  double best = std::numeric_limits<double>::infinity();
  for (size_t i = 1; i < line.size(); ++i)
    best = std::min(best, Distance(q, NearestOnSegment(line[i - 1], line[i], q)));
  return best;
}

bool OnGlobe(const kvist::Point& p) {
  return std::fabs(p.x) <= 180 && std::fabs(p.y) <= 90;  // false for NaN
}

kvist::Rect SearchRect(const kvist::Point& q, double radius) {
  // Converts the radius in metres to degrees of latitude.
  const double h = radius * kDegreesPerMetre;
  const double minY = std::max(q.y - h, -90.0);
  const double maxY = std::min(q.y + h, 90.0);
  // The width is divided by the cosine at the rectangle's edge farthest from the equator, so the
  // box is wide enough at every latitude it spans. At about 60° the width is twice the height.
  const double edge = std::max(std::fabs(minY), std::fabs(maxY));
  // Clamping the cosine near the poles keeps the width finite.
  const double w = h / std::max(kLeastCosine, std::cos(edge * kDegreesToRadians));
  // Longitudes are clamped, not wrapped, so the rectangle stops at ±180.
  return {std::max(q.x - w, -180.0), minY, std::min(q.x + w, 180.0), maxY};
}

}  // namespace

void ReverseGeocoding::Clear() {
  m_pois.clear();
  m_streets.clear();
}

ReverseGeocoding::Result ReverseGeocoding::Find(const Parameters& params) {
  Clear();
  Result result;
  const kvist::Point& q = params.point;
  // An off-globe point, or a radius that is negative, NaN or infinite, gives an empty result.
  if (!OnGlobe(q) || !(params.radius >= 0) || !std::isfinite(params.radius)) return result;
  const kvist::Rect rect = SearchRect(q, params.radius);

  FetchPois(rect, q);
  SortByDistance(m_pois);
  // After sorting this is the nearest POI with a house number; POIs without one are skipped even
  // when nearer.
  const auto poi = std::find_if(m_pois.begin(), m_pois.end(),
                                [](const Poi& p) { return !p.houseNumber.empty(); });
  // Only that nearest POI is checked against the radius. If it is outside, the search moves to
  // streets.
  if (poi != m_pois.end() && poi->distance <= params.radius) {
    result.first = *poi;
    const uint32_t street = m_context.GetPoiStreet(poi->id);
    if (street != kNoId) {
      result.second.id = street;
      result.second.name = m_context.GetName(Type::Street, street);
    }
    return result;
  }

  // Streets are fetched only when no POI qualified.
  FetchStreets(rect, q);
  SortByDistance(m_streets);
  const auto street = std::find_if(m_streets.begin(), m_streets.end(),
                                   [](const Street& s) { return !s.name.empty(); });
  if (street != m_streets.end() && street->distance <= params.radius) result.second = *street;
  return result;
}

void ReverseGeocoding::FetchPois(const kvist::Rect& rect, const kvist::Point& q) {
  m_context.ForEach(Type::Poi, rect, [&](uint32_t id) {
    Poi poi;
    poi.id = id;
    poi.houseNumber = m_context.GetPoiHN(id, nullptr);
    poi.name = m_context.GetName(Type::Poi, id);
    poi.center = m_context.GetCenter(Type::Poi, id);
    poi.distance = Distance(q, poi.center);
    m_pois.push_back(std::move(poi));
  });
}

void ReverseGeocoding::FetchStreets(const kvist::Rect& rect, const kvist::Point& q) {
  m_context.ForEach(Type::Street, rect, [&](uint32_t id) {
    Street street;
    street.id = id;
    street.name = m_context.GetName(Type::Street, id);
    street.geometry = m_context.GetStreetGeometry(id);
    // The distance to a street is the shortest distance to any of its segments.
    street.distance = DistanceToLine(street.geometry, q);
    m_streets.push_back(std::move(street));
  });
}

SearchResult ReverseResultToSearchResult(const ReverseGeocoding::Result& found) {
  const auto& [poi, street] = found;
  SearchResult result;
  // A POI takes priority; a street is emitted only when there is no POI.
  if (poi.id != kNoId) {
    SearchResult::Poi item;
    item.id = poi.id;
    item.center = poi.center;
    item.name = poi.name;
    item.distance = poi.distance;
    // Negating the distance makes nearer results score higher.
    item.score = -poi.distance;
    item.houseNumber = poi.houseNumber;
    item.street = street.name;
    result.pois.push_back(std::move(item));
  } else if (street.id != kNoId) {
    SearchResult::Street item;
    item.id = street.id;
    // A street's center is its first geometry point; an empty geometry leaves the default center.
    if (!street.geometry.empty()) item.center = street.geometry.front();
    item.name = street.name;
    item.distance = street.distance;
    item.score = -street.distance;
    result.streets.push_back(std::move(item));
  }
  return result;
}

}  // namespace search
