#include "lumora/platform/host/binary_plist_reader.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lumora/platform/common/failure.hpp"
#include "lumora/platform/host/reached_containers.hpp"

namespace lumora::host::property_list {
namespace {

constexpr std::string_view kMagic = "bplist00";
constexpr size_t kTrailerSize = 32;
// The key of the dictionary a UID object is read as.
constexpr std::string_view kUidKey = "CF$UID";

// Containers reached more than once, by object number. The reader builds
// these once and copies them after; what it keeps so stays within a few
// megabytes.
using SharedContainers = std::unordered_set<uint64_t>;
constexpr uint64_t kMaxSharedValues = uint64_t{1} << 16;
constexpr uint64_t kMaxSharedTextBytes = uint64_t{1} << 20;

struct Failure : common::Failure {
  using common::Failure::Failure;
};

uint64_t readBigEndian(const uint8_t* at, size_t width) {
  // The widths met in every file, without the loop.
  switch (width) {
    case 1:
      return at[0];
    case 2:
      return uint64_t{at[0]} << 8 | at[1];
    default:
      break;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value = value << 8 | at[i];
  return value;
}

// The kinds of object, by the high nibble of their marker.
enum Marker : uint8_t {
  kSimple = 0x0,
  kInteger = 0x1,
  kReal = 0x2,
  kDate = 0x3,
  kData = 0x4,
  kAscii = 0x5,
  kUtf16 = 0x6,
  kUid = 0x8,
  kArray = 0xA,
  kDictionary = 0xD,
};

// One object as its marker describes it; what it spans lies before the
// offset table.
struct Object {
  Marker marker;
  // Simple objects: the low nibble. Scalars: their width in bytes. Texts
  // and data: their units. Containers: their entries.
  uint64_t count;
  // Where its bytes or references start.
  const uint8_t* at;
};

// Header, trailer and offset table, checked once; objects found through it
// are checked to lie before the table.
class Layout {
 public:
  explicit Layout(std::span<const uint8_t> bytes) : bytes_(bytes) {
    if (!hasBinaryHeader(bytes)) throw Failure{"no header"};
    if (bytes.size() < kMagic.size() + kTrailerSize) throw Failure{"too short"};
    const uint8_t* trailer = bytes.data() + bytes.size() - kTrailerSize;
    offsetWidth_ = trailer[6];
    refWidth_ = trailer[7];
    const uint64_t objectCount = readBigEndian(trailer + 8, 8);
    const uint64_t top = readBigEndian(trailer + 16, 8);
    const uint64_t tableAt = readBigEndian(trailer + 24, 8);
    const size_t trailerAt = bytes.size() - kTrailerSize;
    if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) {
      throw Failure{"bad widths"};
    }
    if (objectCount == 0 || objectCount > UINT32_MAX || top >= objectCount ||
        tableAt < kMagic.size() || tableAt > trailerAt ||
        objectCount > (trailerAt - tableAt) / offsetWidth_) {
      throw Failure{"bad offset table"};
    }
    objectCount_ = objectCount;
    top_ = top;
    tableAt_ = tableAt;
  }

  uint64_t objectCount() const { return objectCount_; }
  uint64_t top() const { return top_; }

  // The `index`th reference of a container.
  uint64_t reference(const Object& container, uint64_t index) const {
    const uint64_t object = readBigEndian(container.at + index * refWidth_, refWidth_);
    if (object >= objectCount_) throw Failure{"reference out of range"};
    return object;
  }

  Object object(uint64_t index) const {
    const uint64_t offset =
        readBigEndian(bytes_.data() + tableAt_ + index * offsetWidth_, offsetWidth_);
    if (offset < kMagic.size() || offset >= tableAt_) throw Failure{"object offset out of range"};
    const uint8_t* at = bytes_.data() + offset;
    const uint8_t marker = *at >> 4;
    const uint8_t low = *at & 0x0F;
    ++at;
    switch (marker) {
      case kSimple:
        if (low != 0x8 && low != 0x9) break;
        return {kSimple, low, at};
      case kInteger:
        // Sixteen-byte integers too, as other writers store unsigned
        // numbers above 2^63; their low eight bytes are the number.
        if (low > 4) break;
        return scalar(kInteger, size_t{1} << low, at);
      case kReal:
        if (low != 2 && low != 3) break;
        return scalar(kReal, size_t{1} << low, at);
      case kDate:
        if (low != 3) break;
        return scalar(kDate, 8, at);
      case kData:
      case kAscii:
        return counted(static_cast<Marker>(marker), low, at, 1);
      case kUtf16:
        return counted(kUtf16, low, at, 2);
      case kUid:
        if (low > 7) break;
        return scalar(kUid, size_t{low} + 1, at);
      case kArray:
        return counted(kArray, low, at, refWidth_);
      case kDictionary:
        return counted(kDictionary, low, at, 2 * refWidth_);
    }
    throw Failure{"unknown object"};
  }

 private:
  size_t roomAfter(const uint8_t* at) const {
    return static_cast<size_t>(bytes_.data() + tableAt_ - at);
  }

  Object scalar(Marker marker, size_t width, const uint8_t* at) const {
    if (width > roomAfter(at)) throw Failure{"object runs past the objects"};
    return {marker, width, at};
  }

  // A count in the low nibble, or 0xF and an integer of up to eight bytes.
  Object counted(Marker marker, uint8_t low, const uint8_t* at, size_t unitBytes) const {
    uint64_t count = low;
    if (low == 0x0F) {
      if (roomAfter(at) < 1 || (*at & 0xF0) != 0x10) throw Failure{"bad count"};
      const size_t width = size_t{1} << (*at & 0x0F);
      if (width > 8 || 1 + width > roomAfter(at)) throw Failure{"bad count"};
      count = readBigEndian(at + 1, width);
      at += 1 + width;
    }
    if (count > roomAfter(at) / unitBytes) throw Failure{"object runs past the objects"};
    return {marker, count, at};
  }

  std::span<const uint8_t> bytes_;
  size_t offsetWidth_ = 0;
  size_t refWidth_ = 0;
  uint64_t objectCount_ = 0;
  uint64_t top_ = 0;
  size_t tableAt_ = 0;
};

uint16_t utf16Unit(const Object& text, uint64_t index) {
  return static_cast<uint16_t>(text.at[2 * index] << 8 | text.at[2 * index + 1]);
}

double realValue(const Object& real) {
  if (real.count == 4) {
    return std::bit_cast<float>(static_cast<uint32_t>(readBigEndian(real.at, 4)));
  }
  return std::bit_cast<double>(readBigEndian(real.at, 8));
}

// Walks the graph once: a container met again adds what it expanded to the
// first time, without a second walk. Texts and scalars are checked where
// they are met, save texts among the last ones checked: the budget bounds
// that work.
class Checker {
 public:
  // What a container expands to is kept in 32 bits: no budget passes that.
  Checker(const Layout& layout, size_t maxDepth, ReadBudget budget)
      : layout_(layout), maxDepth_(maxDepth), budget_(budget) {
    budget_.values = std::min<size_t>(budget_.values, UINT32_MAX);
    budget_.textBytes = std::min<size_t>(budget_.textBytes, UINT32_MAX);
  }

  void check() { visit(layout_.top(), 0); }

  const SharedContainers& shared() const { return shared_; }

 private:
  struct Expanded {
    uint64_t values = 0;
    uint64_t textBytes = 0;
  };

  struct CheckedText {
    // The object's number plus one: 0 is none.
    uint64_t object = 0;
    uint64_t textBytes = 0;
  };

  // How many levels the object spans below it.
  size_t visit(uint64_t index, size_t depth) {
    if (depth > maxDepth_) throw Failure{"nested too deeply"};
    // Texts met again (keys, mostly) are found among the last ones checked.
    if (const CheckedText& checked = checkedText(index); checked.object == index + 1) {
      add({1, checked.textBytes});
      return 0;
    }
    const Object object = layout_.object(index);
    add({1, 0});
    switch (object.marker) {
      case kDate: {
        const double seconds = std::bit_cast<double>(readBigEndian(object.at, 8));
        if (!std::isfinite(seconds) || std::fabs(seconds) > kMaxDateSeconds) {
          throw Failure{"invalid date"};
        }
        return 0;
      }
      case kData:
        add({0, object.count});
        return 0;
      case kUid:
        // Read as a dictionary of one entry: its key and number.
        add({2, kUidKey.size()});
        return 0;
      case kAscii:
      case kUtf16:
        checkTextOnce(index, object);
        return 0;
      case kArray:
      case kDictionary:
        return visitContainer(index, object, depth);
      default:
        return 0;
    }
  }

  size_t visitContainer(uint64_t index, const Object& object, size_t depth) {
    // Object numbers fit: the table holds one offset byte or more for each.
    const auto number = static_cast<uint32_t>(index);
    ReachedContainers::State& state = reached_.at(number);
    if (state.onPath) throw Failure{"cycle"};
    if (state.done) {
      if (depth + state.height > maxDepth_) throw Failure{"nested too deeply"};
      // The container itself was counted on arrival.
      const auto height = state.height;
      noteShared(index, {state.values, state.textBytes});
      add({state.values - 1, state.textBytes});
      return height;
    }
    state.onPath = true;
    const Expanded before{total_.values - 1, total_.textBytes};
    const bool isDictionary = object.marker == kDictionary;
    const bool isRootArray = depth == 0 && !isDictionary;
    const uint64_t refs = isDictionary ? 2 * object.count : object.count;
    size_t height = 0;
    for (uint64_t i = 0; i < refs; ++i) {
      const uint64_t child = layout_.reference(object, i);
      if (isDictionary && i < object.count && !isText(child)) throw Failure{"key is not text"};
      const uint64_t valuesBefore = total_.values;
      height = std::max(height, visit(child, depth + 1) + 1);
      if (isRootArray) checkElement(child, total_.values - valuesBefore);
    }
    // Reached again: the children may have moved it.
    ReachedContainers::State& finished = reached_.at(number);
    finished.onPath = false;
    finished.done = true;
    finished.height = static_cast<uint16_t>(height);
    finished.values = static_cast<uint32_t>(total_.values - before.values);
    finished.textBytes = static_cast<uint32_t>(total_.textBytes - before.textBytes);
    return height;
  }

  void noteShared(uint64_t index, Expanded size) {
    if (shared_.contains(index) || sharedSize_.values + size.values > kMaxSharedValues ||
        sharedSize_.textBytes + size.textBytes > kMaxSharedTextBytes) {
      return;
    }
    shared_.insert(index);
    sharedSize_.values += size.values;
    sharedSize_.textBytes += size.textBytes;
  }

  void checkElement(uint64_t index, uint64_t values) {
    if (values > budget_.elementValues) throw Failure{"an element holds too many values"};
    if (checkedText(index).object == index + 1) return;
    const Marker marker = layout_.object(index).marker;
    if (marker == kArray || marker == kDictionary) add({budget_.valuesPerElement, 0});
  }

  bool isText(uint64_t index) const {
    const Marker marker = layout_.object(index).marker;
    return marker == kAscii || marker == kUtf16;
  }

  CheckedText& checkedText(uint64_t index) {
    return checkedTexts_[(index * 0x9E3779B97F4A7C15) >> (64 - kCheckedTextBits)];
  }

  void checkTextOnce(uint64_t index, const Object& text) {
    const uint64_t before = total_.textBytes;
    checkText(text);
    checkedText(index) = {index + 1, total_.textBytes - before};
  }

  // ASCII text holds no byte above 127; any UTF-16 reads.
  void checkText(const Object& text) {
    const bool utf16 = text.marker == kUtf16;
    if (!utf16) {
      for (uint64_t i = 0; i < text.count; ++i)
        if (text.at[i] >= 0x80) throw Failure{"malformed text"};
    }
    // As UTF-8, a UTF-16 unit takes up to three bytes (U+FFFD too).
    add({0, utf16 ? text.count * 3 : text.count});
  }

  void add(Expanded size) {
    total_.values += size.values;
    total_.textBytes += size.textBytes;
    if (total_.values > budget_.values || total_.textBytes > budget_.textBytes) overBudget();
  }

  // Out of the way of `add`, which runs for every value.
  [[noreturn]] void overBudget() const {
    if (total_.values > budget_.values) throw Failure{"too many values"};
    throw Failure{"too much text"};
  }

  const Layout& layout_;
  size_t maxDepth_;
  ReadBudget budget_;
  ReachedContainers reached_;
  SharedContainers shared_;
  // What the shared containers noted expand to.
  Expanded sharedSize_;
  static constexpr int kCheckedTextBits = 10;
  std::array<CheckedText, size_t{1} << kCheckedTextBits> checkedTexts_{};
  Expanded total_;
};

// Builds the tree of a graph that the checker let through: every object
// and reference in it is known good, its depth and size within bounds. The
// shared containers the checker noted are built once and copied after.
class Builder {
 public:
  Builder(const Layout& layout, const SharedContainers& shared)
      : layout_(layout), shared_(shared) {}

  PropertyListValue build(uint64_t index) {
    const Object object = layout_.object(index);
    if ((object.marker == kArray || object.marker == kDictionary) && shared_.contains(index)) {
      if (const auto kept = kept_.find(index); kept != kept_.end()) return kept->second;
      return kept_.emplace(index, buildObject(object)).first->second;
    }
    return buildObject(object);
  }

 private:
  PropertyListValue buildObject(const Object& object) {
    switch (object.marker) {
      case kSimple:
        return PropertyListValue(object.count == 0x9);
      case kInteger: {
        // Of sixteen bytes, the low eight: an unsigned number when the high
        // eight are zero, as other writers store those above INT64_MAX.
        const size_t skipped = object.count > 8 ? object.count - 8 : 0;
        const uint64_t bits = readBigEndian(object.at + skipped, object.count - skipped);
        if (skipped > 0 && readBigEndian(object.at, skipped) == 0) return PropertyListValue(bits);
        return PropertyListValue(static_cast<int64_t>(bits));
      }
      case kReal:
        return PropertyListValue(realValue(object));
      case kUid: {
        // As other readers give it in a list without such objects: no record
        // field takes one, so the record holding it does not decode.
        PropertyListDictionary uid;
        uid.set(std::string(kUidKey), readBigEndian(object.at, object.count));
        return PropertyListValue(std::move(uid));
      }
      case kDate:
        return PropertyListValue(
            Date::fromSecondsSinceReference(std::bit_cast<double>(readBigEndian(object.at, 8))));
      case kData:
        return PropertyListValue(PropertyListData(object.at, object.at + object.count));
      case kAscii:
      case kUtf16:
        return PropertyListValue(text(object));
      case kArray: {
        PropertyListArray items;
        items.reserve(object.count);
        for (uint64_t i = 0; i < object.count; ++i)
          items.push_back(build(layout_.reference(object, i)));
        return PropertyListValue(std::move(items));
      }
      case kDictionary: {
        std::vector<PropertyListDictionary::Entry> entries;
        entries.reserve(object.count);
        for (uint64_t i = 0; i < object.count; ++i) {
          entries.emplace_back(text(layout_.object(layout_.reference(object, i))),
                               build(layout_.reference(object, object.count + i)));
        }
        return PropertyListValue(PropertyListDictionary::fromEntries(std::move(entries)));
      }
    }
    throw Failure{"unknown object"};
  }

  // Checked text: ASCII as it is, UTF-16 to UTF-8, a surrogate without its
  // pair as U+FFFD.
  static std::string text(const Object& object) {
    if (object.marker == kAscii) {
      return std::string(reinterpret_cast<const char*>(object.at), object.count);
    }
    const auto isHigh = [](uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    const auto isLow = [](uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string utf8;
    utf8.reserve(object.count * 3);
    for (uint64_t i = 0; i < object.count; ++i) {
      uint32_t point = utf16Unit(object, i);
      if (isHigh(point) && i + 1 < object.count && isLow(utf16Unit(object, i + 1))) {
        point = 0x10000 + ((point - 0xD800) << 10) + (utf16Unit(object, ++i) - 0xDC00);
      } else if (isHigh(point) || isLow(point)) {
        point = 0xFFFD;
      }
      appendUtf8(utf8, point);
    }
    return utf8;
  }

  static void appendUtf8(std::string& out, uint32_t point) {
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point < 0x800) {
      out += static_cast<char>(0xC0 | point >> 6);
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += static_cast<char>(0xE0 | point >> 12);
      out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | point >> 18);
      out += static_cast<char>(0x80 | (point >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (point & 0x3F));
    }
  }

  const Layout& layout_;
  const SharedContainers& shared_;
  std::unordered_map<uint64_t, PropertyListValue> kept_;
};

}  // namespace

bool hasBinaryHeader(std::span<const uint8_t> bytes) {
  return bytes.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), bytes.begin());
}

std::optional<std::string> checkBinaryElements(std::span<const uint8_t> bytes, size_t maxDepth,
                                               ReadBudget budget) {
  try {
    const Layout layout(bytes);
    Checker(layout, maxDepth, budget).check();
    if (layout.object(layout.top()).marker != kArray) {
      return "the root is not an array";
    }
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.what();
  }
}

common::Expected<PropertyListValue, std::string> readBinaryTree(std::span<const uint8_t> bytes,
                                                                size_t maxDepth,
                                                                ReadBudget budget) {
  try {
    const Layout layout(bytes);
    Checker checker(layout, maxDepth, budget);
    checker.check();
    return Builder(layout, checker.shared()).build(layout.top());
  } catch (const Failure& failure) {
    return common::makeUnexpected(std::string(failure.what()));
  }
}

common::Expected<std::optional<PropertyListValue>, std::string> readBinaryElements(
    std::span<const uint8_t> bytes, size_t maxDepth, ReadBudget budget,
    const ElementVisitor& each) {
  try {
    const Layout layout(bytes);
    Checker checker(layout, maxDepth, budget);
    checker.check();
    Builder builder(layout, checker.shared());
    const Object root = layout.object(layout.top());
    // The budget of elements does not bound a dictionary built whole.
    if (root.marker == kDictionary)
      return std::optional(PropertyListValue(PropertyListDictionary{}));
    if (root.marker != kArray) return std::optional(builder.build(layout.top()));
    for (uint64_t i = 0; i < root.count; ++i)
      if (!each(i, root.count, builder.build(layout.reference(root, i)))) break;
    return std::optional<PropertyListValue>();
  } catch (const Failure& failure) {
    return common::makeUnexpected(std::string(failure.what()));
  }
}

}  // namespace lumora::host::property_list
