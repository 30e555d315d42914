// The binary property-list writer: header, objects, offset table, trailer.
// Objects are numbered depth-first from the root; equal strings (keys and
// values alike), integers, reals, booleans and dates are written once and
// shared, data and containers never; references and offsets take as few
// bytes as they need. libplist's own writer, which this replaces, grows
// quadratically with the object count (its look-up of shared objects), so
// large record files took seconds; this one stays linear.
#include <bit>
#include <climits>
#include <string_view>
#include <unordered_map>

#include "platform/host/binary_plist_writer.hpp"
#include "platform/host/property_list_encoder.hpp"
#include "platform/host/property_list_serialization.hpp"
#include "platform/host/utf8_validation.hpp"

namespace lumora::host::property_list {
namespace {

using Kind = PropertyListValue::Kind;

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr size_t kTrailerUnusedBytes = 6;

struct EncodeFailure {
  std::string message;
};

// Bytes an integer object takes for a non-negative number: 1, 2, 4 or 8.
size_t integerWidthFor(uint64_t largest) {
  if (largest <= 0xFF) return 1;
  if (largest <= 0xFFFF) return 2;
  if (largest <= 0xFFFFFFFF) return 4;
  return 8;
}

// Bytes a reference or an offset takes: as few as hold the largest.
size_t tableWidthFor(uint64_t largest) {
  size_t width = 1;
  while (width < 8 && largest >> (8 * width) != 0)
    ++width;
  return width;
}

bool isPlainAscii(std::string_view text) {
  for (const char c : text) {
    if (c == 0 || static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

// Whole seconds plus the fraction, summed as libplist did, so a date is
// written to the same bits as in files written before.
double dateSeconds(Date date) {
  const int64_t micros = date.microsecondsSinceReference();
  int64_t seconds = micros / kMicrosPerSecond;
  int64_t rest = micros % kMicrosPerSecond;
  if (rest < 0) {
    rest += kMicrosPerSecond;
    --seconds;
  }
  if (seconds < INT32_MIN || seconds > INT32_MAX) {
    throw EncodeFailure{"Date is out of the property-list range."};
  }
  return static_cast<double>(seconds) + static_cast<double>(rest) / kMicrosPerSecond;
}

const PropertyListValue& entryValue(const PropertyListValue& value) {
  return value;
}
const EncodingNode& entryValue(const EncodingNode* node) {
  return *node;
}

class Writer {
 public:
  template <typename Tree>
  std::vector<uint8_t> write(const Tree& root) {
    add(root);
    const size_t refWidth = tableWidthFor(objects_.size());
    std::vector<uint64_t> offsets;
    offsets.reserve(objects_.size());
    out_ = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    for (const Object& object : objects_) {
      offsets.push_back(out_.size());
      writeObject(object, refWidth);
    }
    const uint64_t tableAt = out_.size();
    const size_t offsetWidth = tableWidthFor(tableAt);
    for (const uint64_t offset : offsets)
      putBigEndian(offset, offsetWidth);
    out_.insert(out_.end(), kTrailerUnusedBytes, 0);
    out_.push_back(static_cast<uint8_t>(offsetWidth));
    out_.push_back(static_cast<uint8_t>(refWidth));
    putBigEndian(objects_.size(), 8);
    putBigEndian(0, 8);  // the root is the first object
    putBigEndian(tableAt, 8);
    return std::move(out_);
  }

 private:
  struct Object {
    Kind kind;
    // Scalars: their bits. Containers: where their references start.
    uint64_t bits = 0;
    // Containers: their entry count.
    size_t count = 0;
    // Strings and data: their bytes.
    std::string_view bytes;
  };

  struct ScalarKey {
    Kind kind;
    uint64_t bits;
    bool operator==(const ScalarKey&) const = default;
  };
  struct ScalarHash {
    size_t operator()(const ScalarKey& key) const {
      return std::hash<uint64_t>{}(key.bits) ^ static_cast<size_t>(key.kind);
    }
  };

  uint64_t add(const PropertyListValue& value) {
    switch (value.kind()) {
      case Kind::Boolean:
        return addScalar(Kind::Boolean, *value.get<bool>() ? 1 : 0);
      case Kind::Integer:
        return addScalar(Kind::Integer, static_cast<uint64_t>(*value.get<int64_t>()));
      case Kind::Real:
        return addScalar(Kind::Real, std::bit_cast<uint64_t>(*value.get<double>()));
      case Kind::Date:
        return addScalar(Kind::Date, std::bit_cast<uint64_t>(dateSeconds(*value.get<Date>())));
      case Kind::String:
        return addText(*value.get<std::string>(), "String is not valid UTF-8.");
      case Kind::Data: {
        const auto& data = *value.get<PropertyListData>();
        objects_.push_back(
            {Kind::Data, 0, 0,
             std::string_view(reinterpret_cast<const char*>(data.data()), data.size())});
        return objects_.size() - 1;
      }
      case Kind::Array:
        return addArray(*value.get<PropertyListArray>());
      case Kind::Dictionary:
        return addDictionary(value.get<PropertyListDictionary>()->entries());
    }
    throw EncodeFailure{"Unknown value."};
  }

  uint64_t add(const EncodingNode& node) {
    if (const auto* value = std::get_if<PropertyListValue>(&node.content)) return add(*value);
    if (const auto* children = std::get_if<EncodingNode::Children>(&node.content)) {
      return addArray(*children);
    }
    if (const auto* fields = std::get_if<EncodingNode::Fields>(&node.content)) {
      return addDictionary(*fields);
    }
    return addDictionary(EncodingNode::Fields{});
  }

  template <typename Items>
  uint64_t addArray(const Items& items) {
    const uint64_t id = addContainer(Kind::Array, items.size(), items.size());
    const size_t at = objects_[id].bits;
    for (size_t i = 0; i < items.size(); ++i)
      refs_[at + i] = add(entryValue(items[i]));
    return id;
  }

  // `entries` are sorted by key, each key once.
  template <typename Entries>
  uint64_t addDictionary(const Entries& entries) {
    const size_t count = entries.size();
    const uint64_t id = addContainer(Kind::Dictionary, count, 2 * count);
    const size_t at = objects_[id].bits;
    for (size_t i = 0; i < count; ++i) {
      refs_[at + i] = addText(entries[i].first, "Dictionary key is not valid UTF-8.");
      refs_[at + count + i] = add(entryValue(entries[i].second));
    }
    return id;
  }

  uint64_t addScalar(Kind kind, uint64_t bits) {
    const auto [found, added] = scalars_.try_emplace(ScalarKey{kind, bits}, objects_.size());
    if (added) objects_.push_back({kind, bits, 0, {}});
    return found->second;
  }

  uint64_t addText(std::string_view text, const char* invalidMessage) {
    const auto [found, added] = texts_.try_emplace(text, objects_.size());
    if (added) {
      if (!isPlainAscii(text) && !isValidUtf8WithoutNul(text)) {
        throw EncodeFailure{invalidMessage};
      }
      objects_.push_back({Kind::String, 0, 0, text});
    }
    return found->second;
  }

  uint64_t addContainer(Kind kind, size_t count, size_t refCount) {
    objects_.push_back({kind, refs_.size(), count, {}});
    refs_.resize(refs_.size() + refCount);
    return objects_.size() - 1;
  }

  void writeObject(const Object& object, size_t refWidth) {
    switch (object.kind) {
      case Kind::Boolean:
        out_.push_back(object.bits ? 0x09 : 0x08);
        break;
      case Kind::Integer:
        putInteger(object.bits);
        break;
      case Kind::Real:
        out_.push_back(0x23);
        putBigEndian(object.bits, 8);
        break;
      case Kind::Date:
        out_.push_back(0x33);
        putBigEndian(object.bits, 8);
        break;
      case Kind::Data:
        putMarker(0x40, object.bytes.size());
        out_.insert(out_.end(), object.bytes.begin(), object.bytes.end());
        break;
      case Kind::String:
        putText(object.bytes);
        break;
      case Kind::Array:
      case Kind::Dictionary: {
        const bool isArray = object.kind == Kind::Array;
        putMarker(isArray ? 0xA0 : 0xD0, object.count);
        const size_t refCount = isArray ? object.count : 2 * object.count;
        for (size_t i = 0; i < refCount; ++i)
          putBigEndian(refs_[object.bits + i], refWidth);
        break;
      }
    }
  }

  // Non-negative numbers take the fewest bytes; negative ones take eight,
  // the only signed width.
  void putInteger(uint64_t bits) {
    const size_t width = static_cast<int64_t>(bits) < 0 ? 8 : integerWidthFor(bits);
    out_.push_back(static_cast<uint8_t>(0x10 | std::countr_zero(width)));
    putBigEndian(bits, width);
  }

  // A marker with its count in the low nibble, or 0xF and an integer.
  void putMarker(uint8_t marker, uint64_t count) {
    if (count < 0x0F) {
      out_.push_back(static_cast<uint8_t>(marker | count));
    } else {
      out_.push_back(marker | 0x0F);
      putInteger(count);
    }
  }

  // ASCII as it is; anything else as UTF-16 (big-endian) of valid UTF-8.
  void putText(std::string_view text) {
    if (isPlainAscii(text)) {
      putMarker(0x50, text.size());
      out_.insert(out_.end(), text.begin(), text.end());
      return;
    }
    units_.clear();
    for (size_t i = 0; i < text.size();) {
      const auto lead = static_cast<uint8_t>(text[i]);
      const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      static constexpr uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
      uint32_t point = lead & kLeadMask[length];
      for (size_t k = 1; k < length; ++k)
        point = point << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3F);
      i += length;
      if (point >= 0x10000) {
        point -= 0x10000;
        units_.push_back(static_cast<uint16_t>(0xD800 | point >> 10));
        units_.push_back(static_cast<uint16_t>(0xDC00 | (point & 0x3FF)));
      } else {
        units_.push_back(static_cast<uint16_t>(point));
      }
    }
    putMarker(0x60, units_.size());
    for (const uint16_t unit : units_)
      putBigEndian(unit, 2);
  }

  void putBigEndian(uint64_t value, size_t width) {
    for (size_t shift = width * 8; shift > 0; shift -= 8)
      out_.push_back(static_cast<uint8_t>(value >> (shift - 8)));
  }

  std::vector<Object> objects_;
  std::vector<uint64_t> refs_;
  std::unordered_map<std::string_view, uint64_t> texts_;
  std::unordered_map<ScalarKey, uint64_t, ScalarHash> scalars_;
  std::vector<uint16_t> units_;
  std::vector<uint8_t> out_;
};

template <typename Tree>
common::Expected<std::vector<uint8_t>, EncodingError> writeTree(const Tree& root) {
  try {
    return Writer().write(root);
  } catch (const EncodeFailure& failure) {
    return common::makeUnexpected(EncodingError{{}, failure.message});
  }
}

}  // namespace

common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const PropertyListValue& root) {
  return writeTree(root);
}

common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const EncodingNode& root) {
  return writeTree(root);
}

}  // namespace lumora::host::property_list
