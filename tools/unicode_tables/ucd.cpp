/*
 * Reads three Unicode Character Database files from one folder into a Ucd: general categories and
 * stripped decompositions from UnicodeData.txt, the version each code point was assigned in from
 * DerivedAge.txt, and simple and full folds from CaseFolding.txt. Each reader passes lines through
 * forEachDataLine, which drops comments and blank lines and splits fields on ';'. A malformed line
 * or a number that does not parse makes the reader throw. isMark and assignedBy answer queries
 * from the filled maps.
 */
#include "ucd.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace unicode_tables {
namespace {

// "a;;b" gives "a", "", "b". A trailing empty field after the last separator is not produced.
std::vector<std::string> fields(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, separator))
    out.push_back(field);
  return out;
}

std::string trim(const std::string& s) {
  const auto begin = s.find_first_not_of(" \t");
  // A string of blanks alone becomes empty.
  if (begin == std::string::npos) return {};
  return s.substr(begin, s.find_last_not_of(" \t") - begin + 1);
}

char32_t hex(const std::string& s) {
  // stoul throws on text that is not hexadecimal.
  return static_cast<char32_t>(std::stoul(s, nullptr, 16));
}

CodePoints hexList(const std::string& s) {
  CodePoints out;
  std::stringstream stream(s);
  std::string item;
  while (stream >> item)
    out.push_back(hex(item));
  return out;
}

// Calls `onLine` with each data line of a UCD file, comments stripped.
template <typename OnLine>
void forEachDataLine(const std::filesystem::path& file, OnLine onLine) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::string line;
  while (std::getline(in, line)) {
    // Text from '#' onwards is dropped before trimming, so comment-only and blank lines are
    // skipped.
    line = trim(line.substr(0, line.find('#')));
    if (!line.empty()) onLine(line);
  }
}

void readUnicodeData(const std::filesystem::path& file, Ucd& ucd) {
  // Ranges (<..., First>/<..., Last>) are letters or unassigned kinds and carry
  // no decomposition, so their single listed ends are enough here.
  forEachDataLine(file, [&](const std::string& line) {
    const auto f = fields(line, ';');
    // At least six fields are needed to reach the decomposition field at index 5.
    if (f.size() < 6) throw std::runtime_error("bad UnicodeData line: " + line);
    const char32_t cp = hex(f[0]);
    ucd.categories[cp] = f[2];
    std::string decomposition = f[5];
    if (decomposition.empty()) return;
    // A tagged mapping such as "<compat> 0020 0308" loses its tag, so compatibility and canonical
    // decompositions are stored alike.
    if (decomposition.front() == '<')
      decomposition = decomposition.substr(decomposition.find('>') + 1);
    ucd.decompositions[cp] = hexList(decomposition);
  });
}

void readDerivedAge(const std::filesystem::path& file, Ucd& ucd) {
  forEachDataLine(file, [&](const std::string& line) {
    const auto f = fields(line, ';');
    if (f.size() != 2) throw std::runtime_error("bad DerivedAge line: " + line);
    const std::string range = trim(f[0]);
    const auto dots = range.find("..");
    const char32_t first = hex(range.substr(0, dots));
    // A line without ".." names a single code point.
    const char32_t last = dots == std::string::npos ? first : hex(range.substr(dots + 2));
    const std::string version = trim(f[1]);
    const auto point = version.find('.');
    // "6.0" becomes {6, 0}, which compares as a pair in assignedBy.
    const std::pair<int, int> age{std::stoi(version.substr(0, point)),
                                  std::stoi(version.substr(point + 1))};
    for (char32_t c = first; c <= last; ++c)
      ucd.ages[c] = age;
  });
}

void readCaseFolding(const std::filesystem::path& file, Ucd& ucd) {
  forEachDataLine(file, [&](const std::string& line) {
    const auto f = fields(line, ';');
    if (f.size() < 3) throw std::runtime_error("bad CaseFolding line: " + line);
    const char32_t cp = hex(trim(f[0]));
    const std::string status = trim(f[1]);
    const CodePoints target = hexList(f[2]);
    // Only status C feeds the simple map and only F the full map. Lines of any other status are
    // ignored.
    if (status == "C") ucd.caseFolding.simple[cp] = target.at(0);
    if (status == "F") ucd.caseFolding.full[cp] = target;
  });
}

}  // namespace

bool Ucd::isMark(char32_t c) const {
  const auto it = categories.find(c);
  // Mn, Mc and Me all count as marks. A code point without a category is not a mark.
  return it != categories.end() && it->second.size() == 2 && it->second[0] == 'M';
}

bool Ucd::assignedBy(char32_t c, std::pair<int, int> version) const {
  const auto it = ages.find(c);
  // Versions compare lexicographically, major then minor. A code point with no age counts as
  // unassigned.
  return it != ages.end() && it->second <= version;
}

Ucd readUcd(const std::filesystem::path& dir) {
  Ucd ucd;
  readUnicodeData(dir / "UnicodeData.txt", ucd);
  readDerivedAge(dir / "DerivedAge.txt", ucd);
  readCaseFolding(dir / "CaseFolding.txt", ucd);
  return ucd;
}

}  // namespace unicode_tables
