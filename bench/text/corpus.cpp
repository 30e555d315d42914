/*
 * Generates a fixed list of 100,000 place names from a seeded mt19937 and the word tables below.
 * placeNames builds it on the first call and returns the same vector after that. makeName chooses
 * for each name between an ASCII street name and a name from one of four script tables, and adds a
 * house number to some names. Only the engine's raw output, reduced by modulo, is used, so the
 * names depend on no distribution's implementation.
 */
#include "corpus.hpp"

#include <cstdint>
#include <random>

namespace bench_text {
namespace {

// The corpus size.
constexpr std::size_t kNames = 100'000;

const std::vector<std::string> kAsciiNames = {
    "Main",   "Oak",    "Maple",  "Cedar",  "Elm",   "Washington", "Park",    "Lake",
    "Hill",   "Sunset", "Church", "Mill",   "River", "Broadway",   "Market",  "Highland",
    "Forest", "Spring", "Union",  "Center", "North", "Lincoln",    "Madison", "Jefferson"};
// Full kinds sit next to the abbreviations St and Ave.
const std::vector<std::string> kAsciiKinds = {"Street", "Avenue", "Road",  "Lane", "Boulevard",
                                              "Drive",  "Way",    "Court", "St",   "Ave"};
// Precomposed accented letters, ligatures, special letters and a typographic apostrophe.
const std::vector<std::string> kLatinExtended = {"Łódź",
                                                 "Straße",
                                                 "Ærøskøbing",
                                                 "Île-de-France",
                                                 "Čapkova ulice",
                                                 "Kraków",
                                                 "Göteborg",
                                                 "São Paulo",
                                                 "Zürich",
                                                 "Dvořákova",
                                                 "Ñuñoa",
                                                 "Øresundsvej",
                                                 "Skärgårdsvägen",
                                                 "Þingvellir",
                                                 "Hafnarfjörður",
                                                 "Košice",
                                                 "Şişli",
                                                 "Ağrı Dağı",
                                                 "Hà Nội",
                                                 "Đà Nẵng",
                                                 "Thành phố Hồ Chí Minh",
                                                 "Brașov",
                                                 "Œuvre Église",
                                                 "İzmir Caddesi",
                                                 "Ústí nad Labem",
                                                 "Gdańsk Wrzeszcz",
                                                 "Rue de l’Église",
                                                 "Calle Año Nuevo",
                                                 "Bålsta Torg",
                                                 "Mārupe"};
const std::vector<std::string> kCyrillic = {
    "улица Ленина",     "Проспект Мира", "Ёлочная улица",      "Тверская",
    "Невский проспект", "Київ",          "Хрещатик",           "Санкт-Петербург",
    "Йошкар-Ола",       "Мінск",         "Булевар Ослобођења", "Садовая-Кудринская",
    "Площадь Революции"};
const std::vector<std::string> kGreek = {
    "Οδός Ερμού", "Αθήνα", "Θεσσαλονίκη", "Λεωφόρος Συγγρού", "Πλατεία Συντάγματος",
    "Ηράκλειο",   "Πάτρα", "Ιωάννινα",    "Οδός Αϊδινίου",    "ΐ Κέρκυρα"};
// Includes fullwidth Latin letters as well as kanji, kana and hanzi.
const std::vector<std::string> kCjk = {"東京都港区六本木",   "北京市朝阳区", "上海市浦东新区",
                                       "大阪市北区梅田",     "京都市左京区", "渋谷駅前",
                                       "新宿ガーデンタワー", "台北市信義區", "広島平和記念公園",
                                       "香港中環",           "札幌市中央区", "ＪＲ名古屋駅"};

// The order matters: kinds 5 to 9 map through (kind - 5) % 4 to Latin, Cyrillic, Greek, CJK, then
// Latin again, so Latin Extended gets two tenths of names and each other script one tenth.
const std::vector<const std::vector<std::string>*> kScripts = {&kLatinExtended, &kCyrillic, &kGreek,
                                                               &kCjk};

// mt19937's sequence is fixed by the standard; distributions are not.
std::size_t pick(std::mt19937& random, std::size_t n) {
  return random() % n;
}

std::string makeName(std::mt19937& random) {
  // The number, from 1 to 250, is drawn first for every name, even where it goes unused, so the
  // sequence of draws stays fixed.
  const std::string number = std::to_string(1 + pick(random, 250));
  const std::size_t kind = pick(random, 10);
  if (kind < 5) {
    // Half are ASCII street names, the most common case.
    std::string name = kAsciiNames[pick(random, kAsciiNames.size())] + " " +
                       kAsciiKinds[pick(random, kAsciiKinds.size())];
    // Kinds 0 to 2, three names in ten, start with the number, as in "17 Oak Lane"; kinds 3 and 4
    // have none.
    return kind < 3 ? number + " " + name : name;
  }
  const auto& names = *kScripts[(kind - 5) % kScripts.size()];
  std::string name = names[pick(random, names.size())];
  // One name in three gets a second name from the same table, which may repeat the first.
  if (pick(random, 3) == 0) name += " " + names[pick(random, names.size())];
  // Half of these end with ", number", as in "Kraków, 42".
  return pick(random, 2) == 0 ? name + ", " + number : name;
}

}  // namespace

const std::vector<std::string>& placeNames() {
  static const std::vector<std::string> names = [] {
    // A fixed seed gives the same corpus on every run.
    std::mt19937 random(20240601);
    std::vector<std::string> out;
    out.reserve(kNames);
    for (std::size_t i = 0; i < kNames; ++i)
      out.push_back(makeName(random));
    return out;
  }();
  return names;
}

}  // namespace bench_text
