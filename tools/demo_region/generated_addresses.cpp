/*
 * Produces a repeatable set of fake street addresses around a city, seeded from a hash of its
 * country and name. StyleOf picks a naming scheme from the country code. StreetName turns a street
 * index into a name from that scheme, and Postcode derives a code from the city and the street
 * index. GenerateAddresses lays out kStreets straight streets at random angles and offsets inside
 * the kAddressSpread square. Each street has kHousesPerSide houses on each side, and the local
 * offsets are converted to longitude and latitude.
 */
#include "tools/demo_region/generated_addresses.hpp"

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace demoregion {
namespace {

constexpr int kStreets = 40;
constexpr int kHousesPerSide = 15;
// A street is 15 × 0.0004 = 0.006 degrees long, so half of it (0.003) is small against
// kAddressSpread (0.03).
constexpr double kHouseStep = 0.0004;   // along the street, degrees of latitude
constexpr double kStreetSide = 0.0001;  // from the street's middle to each side

struct StreetStyle {
  std::vector<std::string> first;
  std::vector<std::string> second;
  bool compound;  // German style: "Linden" + "straße" is one word
};

// Returns one of five static styles; any code not listed, GB among them, gets the English style.
const StreetStyle& StyleOf(const std::string& country) {
  static const StreetStyle french{
      {"Rue", "Avenue", "Boulevard", "Place"},
      {"de la République", "Victor Hugo", "Jean Jaurès", "Pasteur", "des Lilas", "du Moulin",
       "de la Gare", "Voltaire", "Saint-Michel", "des Écoles", "de la Paix", "Gambetta"},
      false};
  static const StreetStyle german{{"Haupt", "Bahnhof", "Schiller", "Goethe", "Garten", "Linden",
                                   "Kirch", "Mühlen", "Schul", "Friedrich", "Rosen", "Birken"},
                                  {"straße", "weg", "allee", "platz"},
                                  true};
  static const StreetStyle italian{
      {"Via", "Corso", "Viale", "Piazza"},
      {"Roma", "Garibaldi", "Mazzini", "Dante", "Verdi", "Cavour", "della Repubblica",
       "Vittorio Emanuele", "Marconi", "dei Mille", "San Marco", "Matteotti"},
      false};
  static const StreetStyle spanish{
      {"Calle", "Avenida", "Paseo", "Plaza"},
      {"Mayor", "de la Constitución", "Real", "del Sol", "de Alcalá", "Cervantes", "San Juan",
       "de la Paz", "del Carmen", "Nueva", "de Goya", "de la Iglesia"},
      false};
  static const StreetStyle english{{"High", "Church", "Station", "Victoria", "Park", "Mill", "King",
                                    "Queen", "Albert", "Baker", "Green", "Manor"},
                                   {"Street", "Road", "Lane", "Avenue"},
                                   false};
  if (country == "FR" || country == "BE" || country == "LU") return french;
  if (country == "DE" || country == "AT" || country == "CH") return german;
  if (country == "IT") return italian;
  if (country == "ES") return spanish;
  return english;
}

std::string StreetName(const StreetStyle& style, int index) {
  // French, Italian and Spanish put the kind of street first, the others last.
  const bool kindFirst = style.first.size() < style.second.size();
  const auto& kinds = kindFirst ? style.first : style.second;
  const auto& names = kindFirst ? style.second : style.first;
  // Names cycle fastest and the kind changes every names.size() streets: for French, index 13
  // gives name 1 and kind 1, "Avenue Victor Hugo"; with 12 × 4 = 48 combinations, the 40 streets
  // all get distinct names.
  const auto& name = names[static_cast<size_t>(index) % names.size()];
  const auto& kind = kinds[static_cast<size_t>(index) / names.size() % kinds.size()];
  if (kindFirst) return kind + " " + name;
  // Compound styles glue the words, e.g. German index 5 gives "Linden" + "straße" =
  // "Lindenstraße".
  return style.compound ? name + kind : name + " " + kind;
}

std::string Postcode(const CityRecord& city, int street) {
  // The district runs from 1 to 20. For GB, street 21 gives district 2 and 21 % 9 + 1 = 4, so "N2
  // 4AB".
  const auto district = std::to_string(1 + street % 20);
  if (city.country == "GB") return "N" + district + " " + std::to_string(street % 9 + 1) + "AB";
  // The base is a five-digit number from 10000 to 89999, fixed per city name, so every street of a
  // city shares its first three digits; the district is padded to two digits, e.g. base "45123"
  // and street 3 give "45104".
  const auto base = std::to_string(10000 + std::hash<std::string>{}(city.name) % 80000);
  return base.substr(0, 3) + (district.size() < 2 ? "0" : "") + district;
}

}  // namespace

std::vector<testsupport::AddressPoint> GenerateAddresses(const CityRecord& city) {
  const auto& style = StyleOf(city.country);
  std::mt19937 random(static_cast<uint32_t>(std::hash<std::string>{}(city.country + city.name)));
  // Divides a 32-bit mt19937 output by 2^32, giving a value in [0, 1).
  auto unit = [&random] { return static_cast<double>(random()) / 4294967296.0; };
  // A degree of longitude shrinks with cos(latitude), so x offsets are stretched to keep ground
  // spacing even; at latitude 60 one x degree becomes 2 degrees of longitude.
  const double lonScale = 1 / std::cos(city.lat * M_PI / 180);

  std::vector<testsupport::AddressPoint> points;
  for (int s = 0; s < kStreets; ++s) {
    // Angles from 0 to π are enough, since a street line looks the same in either direction.
    const double angle = unit() * M_PI;
    const double dx = std::cos(angle), dy = std::sin(angle);
    const double half = kHousesPerSide * kHouseStep / 2;
    // Streets start inside the square, so their houses stay in it.
    const double room = kAddressSpread - half;
    // With room 0.03 − 0.003 = 0.027, each start coordinate lies within ±0.027 of the centre.
    const double startX = (unit() * 2 - 1) * room, startY = (unit() * 2 - 1) * room;
    const auto street = StreetName(style, s);
    const auto postcode = Postcode(city, s);
    for (int h = 0; h < 2 * kHousesPerSide; ++h) {
      // Houses come in facing pairs: h / 2 runs 0,0,1,1,…,14,14, so along goes from −0.003 to
      // 0.0026; even h (odd numbers h + 1) lie on one side, odd h (even numbers) on the other.
      const double along = (h / 2) * kHouseStep - half;
      const double side = h % 2 == 0 ? kStreetSide : -kStreetSide;
      // (−dy, dx) is the street's normal, so side moves each house across the street rather than
      // along it.
      const double x = startX + along * dx - side * dy;
      const double y = startY + along * dy + side * dx;
      points.push_back({{city.lon + x * lonScale, city.lat + y},
                        std::nullopt,
                        street,
                        std::to_string(h + 1),
                        postcode});
    }
  }
  return points;
}

}  // namespace demoregion
