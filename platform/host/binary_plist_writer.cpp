// The binary property-list writer: header, objects, offset table, trailer.
// Objects are numbered children first, the root last; equal values of any
// kind (keys and texts alike, numbers, dates, data, and arrays and
// dictionaries of equal entries) are written once and shared, as other
// writers share theirs, so what another writer made fits again when it is
// written back; references and offsets take as few bytes as they need.
// libplist's own writer, which this replaces, grows quadratically with the
// object count (its look-up of shared objects), so large record files took
// seconds; this one stays linear. The writer keeps its own copy of each
// text written once, so a list may be written an element at a time, each
// element's tree gone before the next is made; and it counts what reading
// each object back costs as the reader counts it (shared objects at each
// use), so it knows without a read whether a reader takes the list.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory_resource>
#include <optional>
#include <string_view>

#include "lumora/platform/common/failure.hpp"
#include "lumora/platform/host/binary_plist_writer.hpp"
#include "lumora/platform/host/property_list_encoder.hpp"
#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/utf8_validation.hpp"

namespace lumora::host::property_list {
namespace {

using Kind = PropertyListValue::Kind;

constexpr int64_t kMicrosPerSecond = 1'000'000;
constexpr size_t kTrailerUnusedBytes = 6;

struct EncodeFailure : common::Failure {
  using common::Failure::Failure;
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

// Bytes of a marker with a count: the count itself when below 15.
size_t markerBytes(uint64_t count) {
  return count < 0x0F ? 1 : 2 + integerWidthFor(count);
}

// UTF-16 units of valid UTF-8: one per character, two above U+FFFF.
size_t utf16Units(std::string_view text) {
  size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
  }
  return units;
}

bool isPlainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

uint64_t mix(uint64_t bits) {
  bits ^= bits >> 31;
  bits *= 0xBF58476D1CE4E5B9;
  return bits ^ bits >> 29;
}

// Eight bytes at a time; texts here are mostly short.
uint64_t hashText(std::string_view text) {
  uint64_t hash = text.size();
  size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    hash = mix(hash ^ word) * 0x9E3779B97F4A7C15;
  }
  uint64_t tail = 0;
  if (at < text.size()) std::memcpy(&tail, text.data() + at, text.size() - at);
  return mix(hash ^ tail);
}

// The four-byte form of a real that it holds exactly, as other writers
// store theirs: never larger than theirs when a list is written back.
std::optional<uint32_t> asSingle(uint64_t bits) {
  const double value = std::bit_cast<double>(bits);
  const auto single = static_cast<float>(value);
  if (std::bit_cast<uint64_t>(static_cast<double>(single)) != bits) return std::nullopt;
  return std::bit_cast<uint32_t>(single);
}

// Whole seconds plus the fraction, summed as libplist did, so a date is
// written to the same bits as in files written before. Far from 2001 a real
// holds fewer than every microsecond: of the sum and its neighbours, the one
// that reads back as the date, so that a date read is written back as it was.
double dateSeconds(Date date) {
  const int64_t micros = date.microsecondsSinceReference();
  int64_t seconds = micros / kMicrosPerSecond;
  int64_t rest = micros % kMicrosPerSecond;
  if (rest < 0) {
    rest += kMicrosPerSecond;
    --seconds;
  }
  const double summed = static_cast<double>(seconds) + static_cast<double>(rest) / kMicrosPerSecond;
  if (std::fabs(summed) > kMaxDateSeconds) {
    throw EncodeFailure{"Date lies further from 2001 than a property list reader takes."};
  }
  for (const double candidate :
       {summed, std::nextafter(summed, -HUGE_VAL), std::nextafter(summed, HUGE_VAL)}) {
    if (std::fabs(candidate) <= kMaxDateSeconds &&
        Date::fromSecondsSinceReference(candidate) == date)
      return candidate;
  }
  return summed;
}

const PropertyListValue& entryValue(const PropertyListValue& value) {
  return value;
}
const EncodingNode& entryValue(const EncodingNode* node) {
  return *node;
}

}  // namespace

// What reading an object back costs, as the reader counts it: its values
// and texts expanded, each shared object at each use. Saturates at a count
// no ceiling reaches: a graph of shared objects can expand past any count.
struct ObjectCost {
  uint32_t values = 0;
  uint32_t textBytes = 0;

  void add(const ObjectCost& other) {
    values = saturated(uint64_t{values} + other.values);
    textBytes = saturated(uint64_t{textBytes} + other.textBytes);
  }
  static uint32_t saturated(uint64_t sum) {
    return static_cast<uint32_t>(std::min<uint64_t>(sum, UINT32_MAX));
  }
};

// Its tables keep their memory from one file to the next, up to a bound.
class Writer {
 public:
  template <typename Tree>
  std::vector<uint8_t> write(const Tree& root) {
    startOver();
    return finish(add(root));
  }

  // A root array an element at a time: `startList`, `addElement` for each,
  // then `finishList`.
  void startList() { startOver(); }
  template <typename Tree>
  uint64_t addElement(const Tree& element) {
    const size_t mark = pending_.size();
    try {
      const uint64_t id = add(element);
      elements_.push_back(static_cast<uint32_t>(id));
      return id;
    } catch (...) {
      pending_.resize(mark);
      throw;
    }
  }
  void dropLastElement() { elements_.pop_back(); }
  // What reading the element `id` back costs.
  ObjectCost costOf(uint64_t id) const { return costs_[id]; }
  bool isContainer(uint64_t id) const { return objects_[id].isContainer(); }
  std::vector<uint8_t> finishList() {
    const size_t at = refs_.size();
    refs_.insert(refs_.end(), elements_.begin(), elements_.end());
    const uint64_t top = addContainer(Kind::Array, elements_.size(), at);
    elements_.clear();
    return finish(top);
  }

 private:
  std::vector<uint8_t> finish(uint64_t top) {
    const size_t refWidth = tableWidthFor(objects_.size());
    const uint64_t tableAt = kHeaderSize + objectBytes_ + refs_.size() * refWidth;
    if (tableAt > UINT32_MAX) throw EncodeFailure{"The property list is too large."};
    const size_t offsetWidth = tableWidthFor(tableAt);
    const size_t size = tableAt + objects_.size() * offsetWidth + kTrailerSize;
    // Room for the last eight-byte store too.
    std::vector<uint8_t> out(size + sizeof(uint64_t));
    uint8_t* const begin = out.data();
    at_ = std::copy_n("bplist00", kHeaderSize, begin);
    offsets_.resize(objects_.size());
    for (size_t i = 0; i < objects_.size(); ++i) {
      offsets_[i] = static_cast<uint32_t>(at_ - begin);
      writeObject(objects_[i], refWidth);
    }
    for (const uint32_t offset : offsets_)
      putBigEndian(offset, offsetWidth);
    at_ = std::fill_n(at_, kTrailerUnusedBytes, 0);
    *at_++ = static_cast<uint8_t>(offsetWidth);
    *at_++ = static_cast<uint8_t>(refWidth);
    putBigEndian(objects_.size(), 8);
    putBigEndian(top, 8);
    putBigEndian(tableAt, 8);
    out.resize(size);
    releaseLargeTables();
    return out;
  }

  // Tables larger than this give their memory back after each file.
  static constexpr size_t kRetainedBytes = size_t{4} << 20;

  void startOver() {
    objects_.clear();
    refs_.clear();
    offsets_.clear();
    pending_.clear();
    elements_.clear();
    costs_.clear();
    texts_.release();
    shared_.startOver();
    recentKeys_.fill({});
    objectBytes_ = 0;
  }

  template <typename Table>
  static void releaseIfLarge(Table& table) {
    if (table.capacity() * sizeof(typename Table::value_type) > kRetainedBytes) Table().swap(table);
  }

  void releaseLargeTables() {
    releaseIfLarge(objects_);
    releaseIfLarge(refs_);
    releaseIfLarge(offsets_);
    releaseIfLarge(pending_);
    releaseIfLarge(elements_);
    releaseIfLarge(costs_);
    shared_.releaseIfLarge();
  }

  static constexpr size_t kHeaderSize = 8;
  static constexpr size_t kTrailerSize = 32;

  // Sixteen bytes: a list may hold millions.
  struct Object {
    // Scalars: their bits. Containers: where their references start.
    // Strings and data: where their bytes are.
    uint64_t bits = 0;
    // Containers: their entry count. Strings and data: their bytes.
    uint32_t count = 0;
    Kind kind : 8;
    // Strings: whether they are plain ASCII.
    bool ascii = false;

    Object(uint64_t bits, size_t count, Kind kind, bool ascii)
        : bits(bits), count(checkedCount(count)), kind(kind), ascii(ascii) {}
    static Object scalar(Kind kind, uint64_t bits) { return {bits, 0, kind, false}; }
    static Object container(Kind kind, size_t refsAt, size_t count) {
      return {refsAt, count, kind, false};
    }
    static Object text(Kind kind, std::string_view bytes, bool ascii = false) {
      return {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(bytes.data())), bytes.size(), kind,
              ascii};
    }
    std::string_view bytes() const {
      return {reinterpret_cast<const char*>(static_cast<uintptr_t>(bits)), count};
    }
    bool holdsBytes() const { return kind == Kind::String || kind == Kind::Data; }
    bool isContainer() const { return kind == Kind::Array || kind == Kind::Dictionary; }

   private:
    static uint32_t checkedCount(size_t count) {
      if (count > UINT32_MAX) throw EncodeFailure{"The property list is too large."};
      return static_cast<uint32_t>(count);
    }
  };

  // The objects written once and shared, by content; containers by their
  // references, their entries being shared first.
  // Open addressing over object ids, at most half full, eight bytes a slot.
  class SharedObjects {
   public:
    void startOver() {
      used_ = 0;
      std::fill(slots_.begin(), slots_.end(), Slot{});
    }

    void releaseIfLarge() {
      Writer::releaseIfLarge(slots_);
      if (slots_.empty()) used_ = 0;
    }

    // The id of an object equal to `candidate`, or `newId` once stored.
    uint64_t findOrAdd(const std::vector<Object>& objects, const std::vector<uint32_t>& refs,
                       const Object& candidate, uint64_t fullHash, uint64_t newId) {
      if (newId >= UINT32_MAX) throw EncodeFailure{"The property list holds too many objects."};
      if (2 * (used_ + 1) > slots_.size()) grow();
      const auto hash = static_cast<uint32_t>(fullHash ^ fullHash >> 32);
      const size_t mask = slots_.size() - 1;
      for (size_t at = hash & mask;; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.idPlusOne == 0) {
          slot = {hash, static_cast<uint32_t>(newId + 1)};
          ++used_;
          return newId;
        }
        if (slot.hash == hash && equal(objects[slot.idPlusOne - 1], candidate, refs))
          return slot.idPlusOne - 1;
      }
    }

   private:
    struct Slot {
      uint32_t hash = 0;
      // 0: empty.
      uint32_t idPlusOne = 0;
    };

    static bool equal(const Object& a, const Object& b, const std::vector<uint32_t>& refs) {
      if (a.kind != b.kind || a.count != b.count) return false;
      if (a.holdsBytes()) return a.bytes() == b.bytes();
      if (!a.isContainer()) return a.bits == b.bits;
      const size_t refCount = a.kind == Kind::Array ? a.count : 2 * size_t{a.count};
      return std::equal(refs.begin() + static_cast<ptrdiff_t>(a.bits),
                        refs.begin() + static_cast<ptrdiff_t>(a.bits + refCount),
                        refs.begin() + static_cast<ptrdiff_t>(b.bits));
    }

    void grow() {
      std::vector<Slot> old(std::max<size_t>(64, 2 * slots_.size()));
      old.swap(slots_);
      const size_t mask = slots_.size() - 1;
      for (const Slot& slot : old) {
        if (slot.idPlusOne == 0) continue;
        size_t at = slot.hash & mask;
        while (slots_[at].idPlusOne != 0)
          at = (at + 1) & mask;
        slots_[at] = slot;
      }
    }

    std::vector<Slot> slots_;
    size_t used_ = 0;
  };

  uint64_t add(const PropertyListValue& value) {
    switch (value.kind()) {
      case Kind::Boolean:
        return addScalar(Kind::Boolean, *value.get<bool>() ? 1 : 0);
      case Kind::Integer:
        return addScalar(Kind::Integer, static_cast<uint64_t>(*value.get<int64_t>()));
      case Kind::UnsignedInteger:
        return addScalar(Kind::UnsignedInteger, *value.get<uint64_t>());
      case Kind::Real:
        return addScalar(Kind::Real, std::bit_cast<uint64_t>(*value.get<double>()));
      case Kind::Date:
        return addScalar(Kind::Date, std::bit_cast<uint64_t>(dateSeconds(*value.get<Date>())));
      case Kind::String:
        return addText(*value.get<std::string>(), "String is not valid UTF-8.");
      case Kind::Data: {
        const auto& data = *value.get<PropertyListData>();
        const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
        const Object candidate = Object::text(Kind::Data, bytes);
        const uint64_t id =
            shared_.findOrAdd(objects_, refs_, candidate, ~hashText(bytes), objects_.size());
        if (id == objects_.size()) {
          objectBytes_ += markerBytes(data.size()) + data.size();
          objects_.push_back(Object::text(Kind::Data, own(bytes)));
          costs_.push_back({1, ObjectCost::saturated(data.size())});
        }
        return id;
      }
      case Kind::Array:
        return addArray(*value.get<PropertyListArray>());
      case Kind::Dictionary:
        return addDictionary(value.get<PropertyListDictionary>()->entries());
    }
    throw EncodeFailure{"Unknown value."};
  }

  uint64_t add(const EncodingNode& node) {
    if (const auto* text = std::get_if<EncodingNode::Text>(&node.content)) {
      return addText(text->bytes, "String is not valid UTF-8.");
    }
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
    const size_t mark = pending_.size();
    for (const auto& item : items)
      pending_.push_back(static_cast<uint32_t>(add(entryValue(item))));
    const size_t at = refs_.size();
    refs_.insert(refs_.end(), pending_.begin() + mark, pending_.end());
    pending_.resize(mark);
    return addContainer(Kind::Array, items.size(), at);
  }

  // `entries` are sorted by key, each key once.
  template <typename Entries>
  uint64_t addDictionary(const Entries& entries) {
    const size_t count = entries.size();
    const size_t mark = pending_.size();
    for (const auto& entry : entries) {
      pending_.push_back(static_cast<uint32_t>(addKey(entry.first)));
      pending_.push_back(static_cast<uint32_t>(add(entryValue(entry.second))));
    }
    // Keys first, then values.
    const size_t at = refs_.size();
    refs_.reserve(at + 2 * count);
    refs_.resize(at + 2 * count);
    for (size_t i = 0; i < count; ++i) {
      refs_[at + i] = pending_[mark + 2 * i];
      refs_[at + count + i] = pending_[mark + 2 * i + 1];
    }
    pending_.resize(mark);
    return addContainer(Kind::Dictionary, count, at);
  }

  uint64_t addScalar(Kind kind, uint64_t bits) {
    const Object scalar = Object::scalar(kind, bits);
    const uint64_t id = shared_.findOrAdd(objects_, refs_, scalar,
                                          mix(bits) ^ static_cast<uint64_t>(kind), objects_.size());
    if (id == objects_.size()) {
      objects_.push_back(scalar);
      costs_.push_back({1, 0});
      objectBytes_ += kind == Kind::Boolean                  ? 1
                      : kind == Kind::Real && asSingle(bits) ? 5
                      : kind == Kind::UnsignedInteger        ? 17
                      : kind != Kind::Integer || static_cast<int64_t>(bits) < 0
                          ? 9
                          : 1 + integerWidthFor(bits);
    }
    return id;
  }

  // The encoder's keys are the same copies value after value: a key is
  // found by its address, without hashing its bytes. An element's tree may
  // be gone and another's keys at its addresses, so the bytes are compared.
  uint64_t addKey(std::string_view key) {
    const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key.data()));
    RecentKey& recent = recentKeys_[(address * 0x9E3779B97F4A7C15) >> (64 - kRecentKeyBits)];
    if (recent.data != key.data() || recent.size != key.size() ||
        objects_[recent.id].bytes() != key) {
      recent = {key.data(), key.size(), addText(key, "Dictionary key is not valid UTF-8.")};
    }
    return recent.id;
  }

  uint64_t addText(std::string_view text, const char* invalidMessage) {
    const Object candidate = Object::text(Kind::String, text);
    const uint64_t id =
        shared_.findOrAdd(objects_, refs_, candidate, hashText(text), objects_.size());
    if (id == objects_.size()) {
      const bool ascii = isPlainAscii(text);
      if (!ascii && !isValidUtf8(text)) throw EncodeFailure{invalidMessage};
      const size_t units = ascii ? text.size() : utf16Units(text);
      objectBytes_ += markerBytes(units) + (ascii ? units : 2 * units);
      objects_.push_back(Object::text(Kind::String, own(text), ascii));
      // As UTF-8, the reader counts up to three bytes a UTF-16 unit.
      costs_.push_back({1, ObjectCost::saturated(ascii ? units : 3 * units)});
    }
    return id;
  }

  // A container whose references were just added at `at`: the one written
  // before when it has the same entries, and these references dropped.
  uint64_t addContainer(Kind kind, size_t count, size_t at) {
    uint64_t hash = mix(static_cast<uint64_t>(kind) << 32 ^ count);
    for (size_t i = at; i < refs_.size(); ++i)
      hash = mix(hash ^ refs_[i]) * 0x9E3779B97F4A7C15;
    const Object candidate = Object::container(kind, at, count);
    const uint64_t id = shared_.findOrAdd(objects_, refs_, candidate, hash, objects_.size());
    if (id != objects_.size()) {
      refs_.resize(at);
      return id;
    }
    ObjectCost cost{1, 0};
    for (size_t i = at; i < refs_.size(); ++i)
      cost.add(costs_[refs_[i]]);
    objects_.push_back(candidate);
    costs_.push_back(cost);
    objectBytes_ += markerBytes(count);
    return id;
  }

  // The writer's copy of bytes stored once.
  std::string_view own(std::string_view bytes) {
    if (bytes.empty()) return {};
    auto* copy = static_cast<char*>(texts_.allocate(bytes.size(), 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    return {copy, bytes.size()};
  }

  void writeObject(const Object& object, size_t refWidth) {
    switch (object.kind) {
      case Kind::Boolean:
        *at_++ = object.bits ? 0x09 : 0x08;
        break;
      case Kind::Integer:
        putInteger(object.bits);
        break;
      case Kind::UnsignedInteger:
        // Sixteen bytes, the high eight zero, as other writers store these.
        *at_++ = 0x14;
        at_ = std::fill_n(at_, 8, 0);
        putBigEndian(object.bits, 8);
        break;
      case Kind::Real:
        if (const auto single = asSingle(object.bits)) {
          *at_++ = 0x22;
          putBigEndian(*single, 4);
        } else {
          *at_++ = 0x23;
          putBigEndian(object.bits, 8);
        }
        break;
      case Kind::Date:
        *at_++ = 0x33;
        putBigEndian(object.bits, 8);
        break;
      case Kind::Data: {
        const std::string_view bytes = object.bytes();
        putMarker(0x40, bytes.size());
        at_ = std::copy(bytes.begin(), bytes.end(), at_);
        break;
      }
      case Kind::String:
        putText(object.bytes(), object.ascii);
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
    *at_++ = static_cast<uint8_t>(0x10 | std::countr_zero(width));
    putBigEndian(bits, width);
  }

  // A marker with its count in the low nibble, or 0xF and an integer.
  void putMarker(uint8_t marker, uint64_t count) {
    if (count < 0x0F) {
      *at_++ = static_cast<uint8_t>(marker | count);
    } else {
      *at_++ = marker | 0x0F;
      putInteger(count);
    }
  }

  // ASCII as it is; anything else as UTF-16 (big-endian) of valid UTF-8.
  void putText(std::string_view text, bool ascii) {
    if (ascii) {
      putMarker(0x50, text.size());
      at_ = std::copy(text.begin(), text.end(), at_);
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

  // `width` is 1 to 8. Stores eight bytes and keeps `width` of them: the
  // buffer has room for the rest.
  void putBigEndian(uint64_t value, size_t width) {
    const uint64_t bytes = __builtin_bswap64(value << (64 - 8 * width));
    std::memcpy(at_, &bytes, sizeof bytes);
    at_ += width;
  }

  struct RecentKey {
    const char* data = nullptr;
    size_t size = SIZE_MAX;
    uint64_t id = 0;
  };
  static constexpr int kRecentKeyBits = 9;

  std::vector<Object> objects_;
  std::vector<uint32_t> refs_;
  std::vector<uint32_t> offsets_;
  // The references of the containers being added, innermost last.
  std::vector<uint32_t> pending_;
  // The elements of a list written an element at a time.
  std::vector<uint32_t> elements_;
  // Of each object, what reading it back costs.
  std::vector<ObjectCost> costs_;
  // The bytes of the texts and data written.
  std::pmr::monotonic_buffer_resource texts_;
  SharedObjects shared_;
  std::array<RecentKey, size_t{1} << kRecentKeyBits> recentKeys_{};
  // Bytes of the objects without their references.
  size_t objectBytes_ = 0;
  std::vector<uint16_t> units_;
  uint8_t* at_ = nullptr;
};

namespace {

template <typename Tree>
common::Expected<std::vector<uint8_t>, EncodingError> writeTree(const Tree& root) {
  try {
    thread_local Writer writer;
    return writer.write(root);
  } catch (const EncodeFailure& failure) {
    return common::makeUnexpected(EncodingError{{}, failure.what()});
  }
}

}  // namespace

common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const PropertyListValue& root) {
  return writeTree(root);
}

common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const EncodingNode& root) {
  return writeTree(root);
}

BinaryListWriter::BinaryListWriter(ReadBudget budget)
    : writer_(std::make_unique<Writer>()), budget_(budget) {
  writer_->startList();
}

BinaryListWriter::~BinaryListWriter() = default;

std::optional<EncodingError> BinaryListWriter::add(const EncodingNode& element) {
  try {
    const uint64_t id = writer_->addElement(element);
    const ObjectCost cost = writer_->costOf(id);
    if (cost.values > budget_.elementValues) {
      writer_->dropLastElement();
      return EncodingError{{},
                           "More than " + std::to_string(budget_.elementValues) +
                               " values, more than a property list reader takes of one element."};
    }
    values_ += cost.values + (writer_->isContainer(id) ? budget_.valuesPerElement : 0);
    textBytes_ += cost.textBytes;
    return std::nullopt;
  } catch (const EncodeFailure& failure) {
    return EncodingError{{}, failure.what()};
  }
}

common::Expected<std::vector<uint8_t>, EncodingError> BinaryListWriter::finish() {
  std::vector<uint8_t> bytes;
  try {
    bytes = writer_->finishList();
  } catch (const EncodeFailure& failure) {
    return common::makeUnexpected(EncodingError{{}, failure.what()});
  }
  // In the order the reader checks: its size, then what it holds (the
  // root array counted too).
  if (bytes.size() > kMaxInputBytes) {
    return refused("larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB");
  }
  if (values_ + 1 > budget_.values) return refused("too many values");
  if (textBytes_ > budget_.textBytes) return refused("too much text");
  return bytes;
}

common::Unexpected<EncodingError> BinaryListWriter::refused(const std::string& why) {
  return common::makeUnexpected(EncodingError{{}, "the file would not be read back (" + why + ")"});
}

}  // namespace lumora::host::property_list
