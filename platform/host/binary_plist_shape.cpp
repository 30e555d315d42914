/*
 * Checks a binary property list's object graph before it is read. `walk` takes the widths, object
 * count, root and offset table from the 32-byte trailer, then `visit` walks depth-first from the
 * root. One `State` per declared object records whether it is finished, whether it is on the
 * current path, its height and its expanded size. A shared object met again therefore adds its
 * stored size and height instead of being walked again. Every counted value and text byte passes
 * through `add` against the budget, and any breach throws a `Failure`, which `checkBinaryShape`
 * turns into its message.
 */
#include "lumora/platform/host/binary_plist_shape.hpp"

#include <algorithm>
#include <vector>

#include "lumora/platform/common/failure.hpp"

namespace lumora::host::property_list {
namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kTrailerSize = 32;

struct Failure : common::Failure {
  using common::Failure::Failure;
};

uint64_t readBigEndian(std::span<const uint8_t> bytes, size_t at, size_t width) {
  uint64_t value = 0;
  for (size_t i = 0; i < width; ++i)
    value = value << 8 | bytes[at + i];
  return value;
}

class ShapeWalker {
 public:
  ShapeWalker(std::span<const uint8_t> bytes, size_t maxDepth, ReadBudget budget)
      : bytes_(bytes), maxDepth_(maxDepth), budget_(budget) {}

  void walk() {
    if (bytes_.size() < kHeaderSize + kTrailerSize) throw Failure{"too short"};
    const size_t trailer = bytes_.size() - kTrailerSize;
    // Trailer bytes 6 and 7 hold the two widths; after them come three 8-byte big-endian fields:
    // object count, root object and the offset table's position.
    offsetWidth_ = bytes_[trailer + 6];
    refWidth_ = bytes_[trailer + 7];
    const uint64_t objectCount = readBigEndian(bytes_, trailer + 8, 8);
    const uint64_t top = readBigEndian(bytes_, trailer + 16, 8);
    const uint64_t tableAt = readBigEndian(bytes_, trailer + 24, 8);
    if (offsetWidth_ < 1 || offsetWidth_ > 8 || refWidth_ < 1 || refWidth_ > 8) {
      throw Failure{"bad widths"};
    }
    // The division keeps count times width from overflowing: a 10-byte table with width 2 admits
    // at most 5 objects.
    if (objectCount == 0 || top >= objectCount || tableAt < kHeaderSize || tableAt > trailer ||
        objectCount > (trailer - tableAt) / offsetWidth_) {
      throw Failure{"bad offset table"};
    }
    objectCount_ = objectCount;
    tableAt_ = tableAt;
    states_.assign(objectCount, {});
    visit(top, 0);
  }

 private:
  struct Expanded {
    uint64_t values = 0;
    uint64_t textBytes = 0;
  };

  struct State {
    bool done = false;
    bool onPath = false;
    size_t height = 0;
    Expanded size;
  };

  size_t offsetOf(uint64_t object) const {
    const uint64_t offset = readBigEndian(bytes_, tableAt_ + object * offsetWidth_, offsetWidth_);
    // Keeping offsets after the header and before the table keeps every marker byte read inside
    // the objects.
    if (offset < kHeaderSize || offset >= tableAt_) throw Failure{"object offset out of range"};
    return offset;
  }

  // The count of a container marker at `at`; moves `at` past marker and count.
  uint64_t countAt(size_t& at) const {
    // A low nibble under 15 is the count itself. 0xF means an integer marker follows whose byte
    // width is 2 to the power of its low nibble, so 0x12 gives a 4-byte count.
    const uint8_t nibble = bytes_[at] & 0x0F;
    ++at;
    if (nibble != 0x0F) return nibble;
    if (at >= tableAt_ || (bytes_[at] & 0xF0) != 0x10) throw Failure{"bad count"};
    const size_t width = size_t{1} << (bytes_[at] & 0x0F);
    if (width > 8 || at + 1 + width > tableAt_) throw Failure{"bad count"};
    const uint64_t count = readBigEndian(bytes_, at + 1, width);
    at += 1 + width;
    return count;
  }

  void visit(uint64_t object, size_t depth) {
    if (depth > maxDepth_) throw Failure{"nested too deeply"};
    State& state = states_[object];
    if (state.onPath) throw Failure{"cycle"};
    // A finished object is copied again at this use, so its whole height must still fit below this
    // depth and its size is counted again.
    if (state.done) {
      if (depth + state.height > maxDepth_) throw Failure{"nested too deeply"};
      add(state.size);
      return;
    }
    size_t at = offsetOf(object);
    const uint8_t kind = bytes_[at] >> 4;
    size_t height = 0;
    // Each object's size is the growth of the running total while it is walked, which includes
    // every use of shared descendants.
    const Expanded before = total_;
    add({1, 0});
    if (kind == 0x5 || kind == 0x6) {
      checkText(at, kind == 0x6);
    } else if (kind == 0x4) {
      const uint64_t count = countAt(at);
      if (count > tableAt_ - at) throw Failure{"data runs past the objects"};
      add({0, count});
    } else if (kind == 0xA || kind == 0xC || kind == 0xD) {
      const uint64_t count = countAt(at);
      // A dictionary holds all its keys and then all its values, hence twice the count of
      // references.
      const uint64_t refs = kind == 0xD ? count * 2 : count;
      // Bounding `count` by the table position first keeps `count * 2` from overflowing.
      if (count > tableAt_ || refs > (tableAt_ - at) / refWidth_) {
        throw Failure{"container runs past the objects"};
      }
      // `onPath` marks the current ancestors, so reaching one of them again means a cycle.
      state.onPath = true;
      for (uint64_t i = 0; i < refs; ++i) {
        const uint64_t child = readBigEndian(bytes_, at + i * refWidth_, refWidth_);
        if (child >= objectCount_) throw Failure{"reference out of range"};
        visit(child, depth + 1);
        // Height is one more than the tallest child's, using the child's stored height even when
        // it was reused.
        height = std::max(height, states_[child].height + 1);
      }
      states_[object].onPath = false;
    }
    State& finished = states_[object];
    finished.done = true;
    finished.height = height;
    finished.size = {total_.values - before.values, total_.textBytes - before.textBytes};
  }

  // libplist asserts on text that holds U+0000 and passes other bytes of
  // an ASCII string on as they are; text must be ASCII or well-paired UTF-16.
  void checkText(size_t at, bool utf16) {
    const uint64_t count = countAt(at);
    const size_t width = utf16 ? 2 : 1;
    if (count > (tableAt_ - at) / width) throw Failure{"text runs past the objects"};
    bool expectLow = false;
    for (uint64_t i = 0; i < count; ++i) {
      const uint32_t unit = static_cast<uint32_t>(readBigEndian(bytes_, at + i * width, width));
      const bool high = unit >= 0xD800 && unit <= 0xDBFF;
      const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
      // NUL is refused, ASCII text must stay below 0x80, a low surrogate may only follow a high
      // one, and a high one must not follow another high one.
      if (unit == 0 || (!utf16 && unit >= 0x80) || low != expectLow || (expectLow && high)) {
        throw Failure{"malformed text"};
      }
      expectLow = high;
    }
    // A high surrogate at the end has no pair.
    if (expectLow) throw Failure{"malformed text"};
    // As UTF-8, a UTF-16 unit takes up to three bytes.
    add({0, utf16 ? count * 3 : count});
  }

  void add(Expanded size) {
    total_.values += size.values;
    total_.textBytes += size.textBytes;
    // Checking after every addition stops the walk as soon as either total passes its limit.
    if (total_.values > budget_.values) throw Failure{"too many values"};
    if (total_.textBytes > budget_.textBytes) throw Failure{"too much text"};
  }

  std::span<const uint8_t> bytes_;
  size_t maxDepth_;
  ReadBudget budget_;
  size_t offsetWidth_ = 0;
  size_t refWidth_ = 0;
  uint64_t objectCount_ = 0;
  size_t tableAt_ = 0;
  std::vector<State> states_;
  Expanded total_;
};

}  // namespace

std::optional<std::string> checkBinaryShape(std::span<const uint8_t> bytes, size_t maxDepth,
                                            ReadBudget budget) {
  try {
    ShapeWalker(bytes, maxDepth, budget).walk();
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure.what();
  }
}

}  // namespace lumora::host::property_list
