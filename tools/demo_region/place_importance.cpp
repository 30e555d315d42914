#include "tools/demo_region/place_importance.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "lumora/offline/storage/trie/names_search_index.hpp"
#include "lumora/text/edit_distance.hpp"

namespace demoregion {
namespace {

using Words = std::vector<std::u32string>;

std::u32string Joined(const Words& words, size_t begin, size_t end) {
  std::u32string text;
  for (size_t k = begin; k < end; ++k)
    text += (k > begin ? U" " : U"") + words[k];
  return text;
}

constexpr uint32_t kPlaceRank = 10;
// A place that others around carry the name of is the one they were named
// after: the city of its own arrondissements and suburbs, the seat of
// "Provincia di X". That outweighs any crowd around a place.
constexpr uint32_t kCarriedRank = 70, kPerCarrierDoubling = 10;
// A place whose name others elsewhere take with a qualifier ("Caselle" and
// "Caselle Torinese") is more likely the one people mean by the plain name.
constexpr uint32_t kQualifiedRank = 35, kPerQualifiedDoubling = 5;
constexpr uint32_t kPerCrowdDoubling = 8;
constexpr double kCarrierKilometres = 25;
constexpr double kCrowdCell = 0.1;     // degrees: three by three cells, about ten kilometres
constexpr double kCarrierCell = 0.25;  // degrees, wider than the carrier distance
constexpr double kKilometresPerDegree = 111.2;

// Whether `name` occurs in `carrier` as a run of whole words; with `loose`
// each word may differ within the engine's typo budget, as the local name of
// a division differs from a city's name in English ("Roma", "Rome").
bool Carries(const Words& carrier, const Words& name, bool loose) {
  if (name.empty() || carrier.size() < name.size()) return false;
  for (size_t start = 0; start + name.size() <= carrier.size(); ++start) {
    bool all = true;
    for (size_t k = 0; all && k < name.size(); ++k) {
      const auto& word = carrier[start + k];
      all = word == name[k] ||
            (loose && strings::StringEditDistance<>::GetEditDistance(word, name[k]) <=
                          ind::NamesSearchIndex::GetErrorsCount(name[k]));
    }
    if (all) return true;
  }
  return false;
}

double Kilometres(const CityRecord& a, const CityRecord& b) {
  const double dx = (a.lon - b.lon) * std::cos(a.lat * M_PI / 180);
  return std::hypot(dx, a.lat - b.lat) * kKilometresPerDegree;
}

// Places in grid cells of a size, for neighbourhood walks.
class Cells {
 public:
  Cells(const std::vector<const CityRecord*>& cities, double size) : m_size(size) {
    for (uint32_t i = 0; i < cities.size(); ++i)
      m_cells[Key(Cell(cities[i]->lon), Cell(cities[i]->lat))].push_back(i);
  }

  // Calls `visit` with every place in the three by three cells around the city.
  template <typename Visit>
  void Around(const CityRecord& city, Visit&& visit) const {
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx)
        if (auto found = m_cells.find(Key(Cell(city.lon) + dx, Cell(city.lat) + dy));
            found != m_cells.end())
          for (const uint32_t other : found->second)
            visit(other);
  }

 private:
  int64_t Cell(double degrees) const { return static_cast<int64_t>(std::floor(degrees / m_size)); }
  static int64_t Key(int64_t x, int64_t y) { return y * (int64_t{1} << 32) + x; }

  double m_size;
  std::unordered_map<int64_t, std::vector<uint32_t>> m_cells;
};

uint32_t Doublings(size_t count, uint32_t perDoubling) {
  return static_cast<uint32_t>(std::lround(perDoubling * std::log2(1.0 + count)));
}

}  // namespace

std::vector<uint32_t> PlaceRanks(const std::vector<const CityRecord*>& cities,
                                 const CitiesPackage& package,
                                 const testsupport::NameWords& words) {
  std::vector<Words> names;
  names.reserve(cities.size());
  for (const auto* city : cities)
    names.push_back(words(city->name));
  std::unordered_map<std::string, Words> divisionWords;
  for (const auto& [key, name] : package.divisionNames)
    divisionWords.emplace(key, words(name));

  // How many names hold each place's whole name as a shorter run of words.
  std::unordered_map<std::u32string, size_t> qualified;
  for (const auto& name : names)
    qualified.emplace(Joined(name, 0, name.size()), 0);
  for (const auto& name : names) {
    for (size_t begin = 0; begin < name.size(); ++begin)
      for (size_t end = begin + 1; end <= name.size(); ++end)
        if (end - begin < name.size())
          if (auto found = qualified.find(Joined(name, begin, end)); found != qualified.end())
            ++found->second;
  }

  const Cells crowdCells(cities, kCrowdCell), carrierCells(cities, kCarrierCell);
  std::vector<uint32_t> ranks;
  ranks.reserve(cities.size());
  for (uint32_t i = 0; i < cities.size(); ++i) {
    const CityRecord& city = *cities[i];
    size_t crowd = 0, carriers = 0;
    crowdCells.Around(city, [&](uint32_t other) { crowd += other != i; });
    carrierCells.Around(city, [&](uint32_t other) {
      carriers += names[other].size() > names[i].size() && Carries(names[other], names[i], false) &&
                  Kilometres(city, *cities[other]) <= kCarrierKilometres;
    });
    const std::string first = city.country + "." + city.admin1;
    for (const auto& key : {first, first + "." + city.admin2}) {
      const auto division = divisionWords.find(key);
      carriers += division != divisionWords.end() && Carries(division->second, names[i], true);
    }
    const size_t namesakes = qualified.at(Joined(names[i], 0, names[i].size()));
    ranks.push_back(kPlaceRank + Doublings(crowd, kPerCrowdDoubling) +
                    (carriers    ? kCarriedRank + Doublings(carriers - 1, kPerCarrierDoubling)
                     : namesakes ? kQualifiedRank + Doublings(namesakes - 1, kPerQualifiedDoubling)
                                 : 0));
  }
  return ranks;
}

}  // namespace demoregion
