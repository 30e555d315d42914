// Writes the seed corpus of the property-list fuzzer: record lists encoded
// by the property-list encoder.
#include <fstream>
#include <string>

#include "fuzz/platform/host/fuzz_record.hpp"

using namespace lumora::host;

namespace {

// Does not create the folder, so the argument must name an existing one.
void seed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  // A wrong argument count returns 2 without a message or any file written.
  if (argc != 2) return 2;
  const std::string folder = argv[1];
  // Every optional is set, so each platform value type appears at least once in the seeds.
  fuzz::FuzzRecord full;
  full.id = "record-1";
  full.coordinate = {52.52, 13.405};
  // The quarter second gives the date a fractional part.
  full.created = Date::fromSecondsSince1970(1765705807).addingSeconds(0.25);
  full.estimatedTime = DurationMeasurement(3, DurationUnit::Minutes);
  full.website = Url::fromString("https://example.com/place?id=1");
  full.size = Size{640, 480};
  // The third entry is default-constructed and has no calendar.
  full.hours = {{Calendar::gregorian(), 2, 9, 0}, {Calendar::gregorian(), 2, 17, 30}, {}};
  // One value is non-ASCII text.
  full.externalIds = std::map<std::string, std::string>{{"osm", "n123"}, {"tq", "\u00fc"}};
  full.serverIndex = -3;
  full.favorite = true;
  // Only id is set, and it is empty; every optional stays absent and hours stays empty.
  fuzz::FuzzRecord minimal;
  minimal.id = "";
  // Dereferences the encode result directly, so it relies on these records encoding.
  seed(folder, "full", *PropertyListEncoder::encode(std::vector<fuzz::FuzzRecord>{full}));
  seed(folder, "two", *PropertyListEncoder::encode(std::vector<fuzz::FuzzRecord>{minimal, full}));
  seed(folder, "empty", *PropertyListEncoder::encode(std::vector<fuzz::FuzzRecord>{}));
  // A bare value tree written by writeBinary, not a record list. It has bytes, a negative real, a
  // date before the reference point and a nested empty array.
  PropertyListDictionary tree;
  tree.set("data", PropertyListData{0, 1, 2});
  tree.set("real", -0.5);
  tree.set("date", Date::fromMicrosecondsSinceReference(-1'500'000));
  tree.set("nested",
           PropertyListArray{PropertyListValue(PropertyListArray{}), PropertyListValue(1)});
  seed(folder, "tree", *property_list::writeBinary(PropertyListValue(tree)));
  return 0;
}
