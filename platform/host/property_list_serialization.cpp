/*
 * Decodes property lists into PropertyListValue trees. read and readBinary both go through parse,
 * which caps the input size, then sends data with the binary header to readBinaryTree under
 * kTreeBudget, and anything else, unless binaryOnly, to libplist's XML parser. XML input is first
 * scanned for container nesting beyond kMaxDepth, then parsed into a libplist tree that Reader
 * converts recursively, counting values and throwing DecodingError, which read turns into an
 * unexpected result. Where libplist's getters lose detail (exact dates, integers above INT64_MAX),
 * the node is written back to binary and those bytes are read directly.
 */
#include "lumora/platform/host/property_list_serialization.hpp"

#include "lumora/platform/host/binary_plist_reader.hpp"
#include "lumora/platform/host/utf8_validation.hpp"

#include <plist/plist.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace lumora::host::property_list {
namespace {

using common::makeUnexpected;

// Deleter so a PlistPtr frees a libplist root on every return path.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

// Every reading error in this file is DataCorrupted with its second field left empty; only the
// message differs.
DecodingError corrupted(std::string message) {
  return {DecodingError::Kind::DataCorrupted, {}, std::move(message)};
}

// The binary form of the node alone, from its object marker on: it keeps
// what libplist's getters lose.
std::string binaryObjectOf(plist_t node) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(node, &bytes, &length);
  // Takes ownership before the early return below, so the buffer is released either way.
  std::unique_ptr<char, void (*)(char*)> owned(bytes, plist_to_bin_free);
  constexpr size_t kObjectAt = 8;  // after "bplist00"
  // An empty result stands for "no exact form": failed serialization or a buffer no longer than
  // the header.
  if (!bytes || length < kObjectAt) return {};
  return std::string(bytes + kObjectAt, length - kObjectAt);
}

// libplist hands dates out truncated to whole microseconds, losing the sign
// of dates just before 2001; the binary form holds the exact number of
// seconds as a big-endian double after the object marker.
std::optional<double> exactDateSeconds(plist_t node) {
  const std::string object = binaryObjectOf(node);
  // Needs the marker plus eight bytes; a short buffer or another marker gives nullopt, which the
  // date case treats as invalid.
  if (object.size() < 9 || static_cast<uint8_t>(object[0]) != 0x33) return std::nullopt;
  uint64_t bits = 0;
  // Assembles the eight bytes most significant first, so object[1] ends up in the top eight bits.
  for (size_t i = 0; i < 8; ++i)
    bits = bits << 8 | static_cast<uint8_t>(object[1 + i]);
  // Reinterprets the bits unchanged; no numeric conversion takes place.
  return std::bit_cast<double>(bits);
}

// libplist holds a number above INT64_MAX and a negative one alike; it
// writes only the former as a sixteen-byte integer.
bool isUnsignedAboveSigned(plist_t node) {
  const std::string object = binaryObjectOf(node);
  // On a failed serialization the string is empty, so this gives false and the value stays a
  // signed Integer.
  return !object.empty() && static_cast<uint8_t>(object[0]) == 0x14;
}

// XML lists: libplist's tree into a value tree.
class Reader {
 public:
  explicit Reader(size_t maxValues) : maxValues_(maxValues) {}

  // convert reports failure by throwing; this turns the exception into an unexpected result.
  // values_ is not reset here, and readXml makes a fresh Reader for each document.
  common::Expected<PropertyListValue, DecodingError> read(plist_t node) {
    try {
      return convert(node, 0);
    } catch (const DecodingError& error) {
      return makeUnexpected(error);
    }
  }

 private:
  PropertyListValue convert(plist_t node, size_t depth) {
    // Both checks run for every node, leaves included, so the root counts as one value and an
    // empty array still counts once.
    if (depth > kMaxDepth) throw corrupted("The property list nests too deeply.");
    if (++values_ > maxValues_) throw corrupted("The property list holds too many values.");
    switch (plist_get_node_type(node)) {
      case PLIST_BOOLEAN: {
        uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return PropertyListValue(flag != 0);
      }
      case PLIST_UINT: {
        uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // A number above INT64_MAX stays unsigned only when the binary form confirms it; otherwise
        // the cast restores the negative number libplist stored, e.g. 0xFFFFFFFFFFFFFFFF becomes
        // -1.
        if (number > uint64_t{INT64_MAX} && isUnsignedAboveSigned(node))
          return PropertyListValue(number);
        return PropertyListValue(static_cast<int64_t>(number));
      }
      case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        return PropertyListValue(number);
      }
      case PLIST_STRING: {
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        // A null pointer reads as empty; the copy keeps the given length, so the check sees every
        // byte rather than stopping at a terminator.
        std::string copy = text ? std::string(text, length) : std::string();
        if (!isValidUtf8WithoutNul(copy))
          throw corrupted("The property list holds a malformed string.");
        return PropertyListValue(std::move(copy));
      }
      case PLIST_DATE: {
        const auto seconds = exactDateSeconds(node);
        // Only the exact binary double is used; a failed read, NaN, an infinity or a value beyond
        // kMaxDateSeconds on either side all throw.
        if (!seconds || !std::isfinite(*seconds) || std::fabs(*seconds) > kMaxDateSeconds) {
          throw corrupted("The property list holds an invalid date.");
        }
        return PropertyListValue(Date::fromSecondsSinceReference(*seconds));
      }
      case PLIST_DATA: {
        uint64_t length = 0;
        const char* data = plist_get_data_ptr(node, &length);
        const auto* begin = reinterpret_cast<const uint8_t*>(data);
        // A null pointer yields empty data whatever length was reported.
        return PropertyListValue(PropertyListData(begin, begin + (data ? length : 0)));
      }
      case PLIST_ARRAY: {
        // libplist finds an item by index from the start: only its iterator
        // reads an array in linear time.
        PropertyListArray items;
        items.reserve(plist_array_get_size(node));
        plist_array_iter iter = nullptr;
        plist_array_new_iter(node, &iter);
        // libplist allocates the iterator; it is freed with std::free on every exit, including
        // when convert throws.
        std::unique_ptr<void, void (*)(void*)> ownedIter(iter, std::free);
        for (;;) {
          plist_t item = nullptr;
          plist_array_next_item(node, iter, &item);
          // A null item marks the end of the array.
          if (!item) break;
          items.push_back(convert(item, depth + 1));
        }
        return PropertyListValue(std::move(items));
      }
      case PLIST_DICT: {
        std::vector<PropertyListDictionary::Entry> entries;
        entries.reserve(plist_dict_get_size(node));
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        std::unique_ptr<void, void (*)(void*)> ownedIter(iter, std::free);
        for (;;) {
          char* key = nullptr;
          plist_t item = nullptr;
          plist_dict_next_item(node, iter, &key, &item);
          // The final call leaves item null; any key it still handed back is freed before leaving.
          if (!item) {
            std::free(key);
            break;
          }
          // A null key becomes the empty string.
          std::string name = key ? key : "";
          std::free(key);
          if (!isValidUtf8WithoutNul(name))
            throw corrupted("The property list holds a malformed key.");
          // Order and repeated keys are left to fromEntries, which sorts and keeps the last entry
          // of each key.
          entries.emplace_back(std::move(name), convert(item, depth + 1));
        }
        return PropertyListValue(PropertyListDictionary::fromEntries(std::move(entries)));
      }
      default:
        // Any other libplist node type is refused.
        throw corrupted("The property list holds a value of an unknown kind.");
    }
  }

  size_t maxValues_;
  size_t values_ = 0;
};

// libplist reads XML recursively too; count the container nesting first.
bool xmlNestsTooDeeply(std::string_view text) {
  // Counts tags by their text alone, anywhere in the input, comments and CDATA included; a closing
  // tag at depth 0 is ignored rather than going below zero. With kMaxDepth 256, the 257th nested
  // opening tag returns true.
  size_t depth = 0;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view tag = text.substr(at);
    if (tag.starts_with("<array>") || tag.starts_with("<dict>")) {
      if (++depth > kMaxDepth) return true;
    } else if ((tag.starts_with("</array>") || tag.starts_with("</dict>")) && depth > 0) {
      --depth;
    }
  }
  return false;
}

common::Expected<PropertyListValue, DecodingError> readXml(std::span<const uint8_t> bytes) {
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  plist_t root = nullptr;
  // Empty input never reaches libplist: root stays null and is reported as not a property list.
  if (!bytes.empty()) {
    if (xmlNestsTooDeeply(std::string_view(data, bytes.size()))) {
      return makeUnexpected(corrupted("The property list nests too deeply."));
    }
    // libplist takes a 32-bit length; parse's cap of kMaxInputBytes (64 MiB) runs first, so the
    // cast keeps every byte.
    plist_from_xml(data, static_cast<uint32_t>(bytes.size()), &root);
  }
  // Owned before the null check, so a parsed tree is freed whether Reader succeeds or fails.
  PlistPtr owned(root);
  if (!root) return makeUnexpected(corrupted("The given data was not a valid property list."));
  return Reader(kTreeBudget.values).read(root);
}

// Puts the binary reader's plain reason text into the same DataCorrupted message form.
DecodingError invalid(const std::string& reason) {
  return corrupted("The given data was not a valid property list (" + reason + ").");
}

common::Expected<PropertyListValue, DecodingError> parse(std::span<const uint8_t> bytes,
                                                         bool binaryOnly) {
  // Size is checked before the format, so oversized XML is refused too.
  if (bytes.size() > kMaxInputBytes) return makeUnexpected(corrupted("The data is too large."));
  if (!hasBinaryHeader(bytes)) {
    if (binaryOnly) {
      return makeUnexpected(corrupted("The given data was not a binary property list."));
    }
    return readXml(bytes);
  }
  // Binary lists never pass through libplist; depth and the tree ceiling are enforced by the
  // binary reader.
  auto tree = readBinaryTree(bytes, kMaxDepth, kTreeBudget);
  if (!tree) return makeUnexpected(invalid(tree.error()));
  return std::move(*tree);
}

}  // namespace

std::optional<std::string> whyNotReadBack(std::span<const uint8_t> binary) {
  if (binary.size() > kMaxInputBytes) {
    // The cap shifted right by 20 gives whole MiB: 64 << 20 becomes "64".
    return "larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
  }
  return checkBinaryElements(binary, kMaxDepth, kRecordFileBudget);
}

common::Expected<PropertyListValue, DecodingError> readBinary(std::span<const uint8_t> bytes) {
  return parse(bytes, true);
}

common::Expected<std::optional<PropertyListValue>, DecodingError> readBinaryElements(
    std::span<const uint8_t> bytes, const ElementVisitor& each) {
  // Refused before reading, as readBinary refuses them.
  if (bytes.size() > kMaxInputBytes || !hasBinaryHeader(bytes)) {
    // readBinary fails for exactly these two cases, so its error is taken as is, giving the same
    // message both ways.
    return makeUnexpected(readBinary(bytes).error());
  }
  // The binary reader's overload, given the record-file budget instead of the tree's.
  auto read = readBinaryElements(bytes, kMaxDepth, kRecordFileBudget, each);
  if (!read) return makeUnexpected(invalid(read.error()));
  return std::move(*read);
}

common::Expected<PropertyListValue, DecodingError> read(std::span<const uint8_t> bytes) {
  return parse(bytes, false);
}

}  // namespace lumora::host::property_list
