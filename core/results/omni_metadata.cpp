// The "metadata" object of Omni, Lookout and Autofill answers.
#include <cstddef>

#include <rapidjson/writer.h>

#include "lumora/core/results/omni_parser.hpp"
#include "lumora/text/valid_utf8.hpp"

namespace lumora::search::parser {
namespace {

// 255 exceeds every bound that valid() accepts, so a missing member makes a period invalid.
constexpr uint8_t kUnset = 255;

// Low 8 bits of a signed 32-bit integer member; kUnset otherwise.
uint8_t readByte(const JsonValue& object, std::string_view name) {
  const JsonValue* member = findMember(object, name);
  if (member == nullptr || !member->IsInt()) return kUnset;
  // Only the low 8 bits are kept.
  return static_cast<uint8_t>(member->GetInt());
}

struct DayTime {
  uint8_t day = kUnset;
  uint8_t hour = kUnset;
  uint8_t minute = kUnset;

  // Days 0 to 6, hours 0 to 24, minutes 0 to 59.
  bool valid() const { return day <= 6 && hour <= 24 && minute <= 59; }
};

DayTime readDayTime(const JsonValue* value) {
  DayTime result;
  // A missing or non-object value stays fully unset and fails valid().
  if (value == nullptr || !value->IsObject()) return result;
  result.day = readByte(*value, "day");
  const JsonValue* time = findMember(*value, "time");
  // Without a "time" object, hour and minute stay unset.
  if (time != nullptr && time->IsObject()) {
    result.hour = readByte(*time, "hour");
    result.minute = readByte(*time, "minute");
  }
  return result;
}

// A photo dimension; only integers are dimensions, anything else gives 0 and
// so drops the photo.
uint32_t readDimension(const JsonValue& value) {
  if (value.IsUint()) return value.GetUint();
  // A negative integer is cast to unsigned.
  if (value.IsInt()) return static_cast<uint32_t>(value.GetInt());
  return 0;
}

ParkingData readParking(const JsonValue& value) {
  ParkingData parking;
  for (const auto& member : membersOf(value)) {
    // Non-integer members are skipped, and names other than the two below are ignored.
    if (!member.value.IsInt()) continue;
    const std::string_view name = rawString(member.name);
    if (name == "capacity") {
      parking.capacity = static_cast<uint32_t>(member.value.GetInt());
    } else if (name == "reserved_for_disabilities") {
      parking.forDisabilities = static_cast<uint32_t>(member.value.GetInt());
    }
  }
  return parking;
}

// Reads the members with a field of their own; false sends the member to `data`.
// A writer's output that goes straight into the string handed out.
struct StringStream {
  using Ch = char;
  void Put(char c) { text.push_back(c); }
  // The writer requires Flush; text is already in the string.
  void Flush() {}
  std::string text;
};

// Reads the members with a field of their own. False sends the member to `data`, which also
// happens to "review_count" or "average_rating" of the wrong type.
bool readField(ResultMetadata& metadata, std::string_view name, const JsonValue& value) {
  if (name == "phone") {
    metadata.phone = SearchParser::getString(value);
  } else if (name == "website") {
    metadata.website = SearchParser::getString(value);
  } else if (name == "detailed_description") {
    metadata.description = SearchParser::getString(value);
  } else if (name == "review_count") {
    if (!value.IsUint()) return false;
    metadata.reviewCount = value.GetUint();
  } else if (name == "average_rating") {
    if (!value.IsNumber()) return false;
    metadata.avRating = value.GetDouble();
  } else if (name == "primary_photo") {
    metadata.primaryPhoto = OmniParser::parsePhotos(value);
  } else if (name == "other_photo") {
    metadata.otherPhoto = OmniParser::parsePhotos(value);
  } else if (name == "open_hours") {
    metadata.openHours = OmniParser::parseOpenHours(value);
  } else if (name == "cps") {
    // Kept as JSON text rather than parsed.
    metadata.cpsJson = OmniParser::json2string(value);
  } else if (name == "parking") {
    metadata.parking = readParking(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void OmniParser::parseMetadata(FinalResult& result, const JsonValue& value) {
  for (const auto& member : membersOf(value)) {
    // Created on the first member, so an empty or non-object value leaves the metadata absent.
    ResultMetadata& metadata = result.metadata ? *result.metadata : result.metadata.emplace();
    const std::string_view name = rawString(member.name);
    if (readField(metadata, name, member.value)) continue;
    // The first of members with one name is kept.
    const auto [entry, added] = metadata.data.try_emplace(strings::validUtf8(name));
    if (!added) continue;
    // Strings are stored repaired; other values as their JSON text, such as {"a":1} stored as that
    // text.
    entry->second =
        member.value.IsString() ? SearchParser::getString(member.value) : json2string(member.value);
  }
}

std::vector<ImageInfo> OmniParser::parsePhotos(const JsonValue& value) {
  std::vector<ImageInfo> photos;
  for (const JsonValue& element : elementsOf(value)) {
    if (!element.IsObject()) continue;
    ImageInfo photo;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
      const std::string_view name = keyOf(member);
      if (name == "url") {
        photo.url = SearchParser::getString(member->value);
      } else if (name == "width") {
        photo.width = readDimension(member->value);
      } else if (name == "height") {
        photo.height = readDimension(member->value);
      }
    }
    // Photos without a URL or with a zero dimension are dropped.
    if (!photo.url.empty() && photo.width != 0 && photo.height != 0) {
      photos.push_back(std::move(photo));
    }
  }
  return photos;
}

OpenHours OmniParser::parseOpenHours(const JsonValue& value) {
  static constexpr std::pair<std::string_view, OpenMode> kModes[] = {
      {"AlwaysOpen", OpenMode::AlwaysOpen},
      {"TemporarilyClosed", OpenMode::TemporarilyClosed},
      {"PermanentlyClosed", OpenMode::PermanentlyClosed},
      {"Scheduled", OpenMode::Scheduled},
  };
  OpenHours hours;
  for (const auto& member : membersOf(value)) {
    const std::string_view name = rawString(member.name);
    if (name == "open_type") {
      for (const auto& [word, mode] : kModes) {
        // An unknown word leaves the mode unchanged.
        if (rawString(member.value) == word) hours.mode = mode;
      }
    } else if (name == "open_periods") {
      // Reservation only for arrays. Other values yield no elements.
      if (member.value.IsArray()) hours.periods.reserve(SearchParser::reservation(member.value));
      for (const JsonValue& period : elementsOf(member.value)) {
        if (!period.IsObject()) continue;
        const DayTime open = readDayTime(findMember(period, "open"));
        const DayTime close = readDayTime(findMember(period, "close"));
        // A period is dropped when either end is invalid.
        if (!open.valid() || !close.valid()) continue;
        hours.periods.push_back(
            {open.day, open.hour, open.minute, close.day, close.hour, close.minute});
      }
    }
  }
  return hours;
}

std::string OmniParser::json2string(const JsonValue& value) {
  using StackRoom = rapidjson::MemoryPoolAllocator<>;
  // The writer's stack of open levels lives here rather than on the heap;
  // only a value nested deeper than the room holds takes heap memory.
  alignas(std::max_align_t) char room[1024];
  // The allocator serves the writer's level stack from `room` first.
  StackRoom stackRoom(room, sizeof room);
  StringStream stream;
  rapidjson::Writer<StringStream, rapidjson::UTF8<>, rapidjson::UTF8<>, StackRoom> writer(
      stream, &stackRoom);
  // The writer serialises the value into the stream.
  value.Accept(writer);
  // The serialised text is repaired to UTF-8 before it is returned.
  return strings::validUtf8(std::move(stream.text));
}

}  // namespace lumora::search::parser
