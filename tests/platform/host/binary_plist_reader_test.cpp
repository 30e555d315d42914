// The binary property-list reader against libplist as an independent
// reader: random value trees as our writer writes them and lists that other
// writers make read to the same tree; malformed lists give a data-corrupted
// error naming their fault, and the writer's check agrees with the reader.
// Reading stays bounded whatever a file holds: fixed ceilings, a record
// file's root an array, and work on reached containers in proportion to
// their count whatever their numbers.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <random>

#include "lumora/platform/host/property_list_serialization.hpp"
#include "lumora/platform/host/reached_containers.hpp"
#include "lumora/platform/host/standard_coding.hpp"
#include "tests/platform/host/crafted_property_lists.hpp"

namespace lumora::host {
namespace {

using test::chainedArrays;
using test::containersNumbered;
using test::craftedList;
using test::dictionaryOfOneEntryRepeated;
using test::emptyRootDeclaring;
using test::numbersCollidingInFixedHash;
using test::putBigEndian;
using test::referencesToOneText;
using test::repeatedElement;

// libplist's tree as a value tree; nothing for what has no value of ours.
std::optional<PropertyListValue> fromLibplist(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      uint8_t flag = 0;
      plist_get_bool_val(node, &flag);
      return PropertyListValue(flag != 0);
    }
    case PLIST_UINT: {
      uint64_t number = 0;
      plist_get_uint_val(node, &number);
      // Only a number libplist read from sixteen bytes is unsigned; it
      // writes those back as sixteen bytes.
      char* bytes = nullptr;
      uint32_t length = 0;
      plist_to_bin(node, &bytes, &length);
      const bool sixteen = length > 8 && static_cast<uint8_t>(bytes[8]) == 0x14;
      plist_to_bin_free(bytes);
      if (sixteen) return PropertyListValue(number);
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
      return PropertyListValue(std::string(text, length));
    }
    case PLIST_DATE: {
      int32_t seconds = 0;
      int32_t micros = 0;
      plist_get_date_val(node, &seconds, &micros);
      return PropertyListValue(
          Date::fromMicrosecondsSinceReference(int64_t{seconds} * 1'000'000 + micros));
    }
    case PLIST_UID: {
      // As libplist writes it in XML.
      uint64_t number = 0;
      plist_get_uid_val(node, &number);
      PropertyListDictionary uid;
      uid.set("CF$UID", static_cast<int64_t>(number));
      return PropertyListValue(std::move(uid));
    }
    case PLIST_DATA: {
      uint64_t length = 0;
      const auto* data = reinterpret_cast<const uint8_t*>(plist_get_data_ptr(node, &length));
      return PropertyListValue(PropertyListData(data, data + length));
    }
    case PLIST_ARRAY: {
      PropertyListArray items;
      for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
        auto item = fromLibplist(plist_array_get_item(node, i));
        if (!item) return std::nullopt;
        items.push_back(std::move(*item));
      }
      return PropertyListValue(std::move(items));
    }
    case PLIST_DICT: {
      std::vector<PropertyListDictionary::Entry> entries;
      plist_dict_iter iter = nullptr;
      plist_dict_new_iter(node, &iter);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, iter, &key, &item);
        if (!item) break;
        std::string name = key;
        std::free(key);
        auto value = fromLibplist(item);
        if (!value) return std::nullopt;
        entries.emplace_back(std::move(name), std::move(*value));
      }
      std::free(iter);
      return PropertyListValue(PropertyListDictionary::fromEntries(std::move(entries)));
    }
    default:
      return std::nullopt;
  }
}

std::optional<PropertyListValue> readByLibplist(const std::vector<uint8_t>& bytes) {
  plist_t root = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                 &root);
  if (!root) return std::nullopt;
  std::unique_ptr<void, void (*)(plist_t)> owned(root, plist_free);
  return fromLibplist(root);
}

// Random trees of every kind, with texts that repeat (the writer shares
// them) and dates that libplist's whole microseconds hold exactly.
class RandomTrees {
 public:
  explicit RandomTrees(uint32_t seed) : random_(seed) {}

  PropertyListValue tree(int depth) {
    switch (below(depth > 0 ? 8 : 6)) {
      case 0:
        return PropertyListValue(below(2) == 1);
      case 1: {
        const uint64_t bits = random_() >> below(64);
        return PropertyListValue(static_cast<int64_t>(below(4) == 0 ? ~bits : bits));
      }
      case 2:
        return PropertyListValue(
            std::ldexp(static_cast<double>(random_()), -static_cast<int>(below(80))) -
            static_cast<double>(below(1000)));
      case 3: {
        // Sixty-fourths of a second, never within the second before 2001.
        auto ticks = static_cast<int64_t>(below(1u << 30)) * 64 + 64;
        if (below(2) == 0) ticks = -ticks;
        return PropertyListValue(Date::fromMicrosecondsSinceReference(ticks * 15'625));
      }
      case 4: {
        PropertyListData data(below(20));
        for (auto& byte : data)
          byte = static_cast<uint8_t>(random_());
        return PropertyListValue(std::move(data));
      }
      case 5:
        return PropertyListValue(text());
      case 6: {
        PropertyListArray items(below(18));
        for (auto& item : items)
          item = tree(depth - 1);
        return PropertyListValue(std::move(items));
      }
      default: {
        PropertyListDictionary dictionary;
        for (uint32_t n = below(18); n > 0; --n)
          dictionary.set(text(), tree(depth - 1));
        return PropertyListValue(std::move(dictionary));
      }
    }
  }

 private:
  uint32_t below(uint32_t bound) { return static_cast<uint32_t>(random_() % bound); }

  std::string text() {
    static const char* const kPieces[] = {"a",          "name", "Caf\u00e9",       "\u6771\u4eac",
                                          "\U0001F600", " ",    "fifteen chars..", "~"};
    std::string text;
    for (uint32_t n = below(4); n > 0; --n)
      text += kPieces[below(std::size(kPieces))];
    return text;
  }

  std::mt19937_64 random_;
};

TEST(BinaryPlistReaderTest, ReadsOurWritersTreesAsLibplistDoes) {
  RandomTrees trees(38);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const PropertyListValue tree = trees.tree(4);
    const auto bytes = property_list::writeBinary(tree);
    ASSERT_TRUE(bytes) << bytes.error().description();
    const auto ours = property_list::readBinary(*bytes);
    ASSERT_TRUE(ours) << ours.error().description();
    EXPECT_EQ(*ours, tree);
    EXPECT_EQ(readByLibplist(*bytes), *ours);
    EXPECT_EQ(property_list::whyNotReadBack(*bytes),
              tree.get<PropertyListArray>()
                  ? std::nullopt
                  : std::optional<std::string>("the root is not an array"));
  }
}

std::vector<uint8_t> bytesOf(std::initializer_list<uint8_t> bytes) {
  return bytes;
}

std::vector<uint8_t> utf16Text(std::initializer_list<uint16_t> units) {
  std::vector<uint8_t> text{static_cast<uint8_t>(0x60 | units.size())};
  for (const uint16_t unit : units)
    putBigEndian(text, unit, 2);
  return text;
}

// ASCII text of up to 65,535 characters.
std::vector<uint8_t> asciiText(const std::string& characters) {
  std::vector<uint8_t> text{0x5F, 0x11};
  putBigEndian(text, characters.size(), 2);
  text.insert(text.end(), characters.begin(), characters.end());
  return text;
}

// An array of one object, `object`, and any objects it refers to (from 2 on).
std::vector<uint8_t> inArray(std::vector<uint8_t> object,
                             std::vector<std::vector<uint8_t>> more = {}) {
  more.insert(more.begin(), {{0xA1, 1}, std::move(object)});
  return craftedList(more);
}

// A root array that holds each of `arrays` arrays twice, each array `size`
// references to one object, `item`.
std::vector<uint8_t> sharedArraysTwice(uint8_t arrays, uint16_t size,
                                       std::vector<uint8_t> item = {0x10, 1}) {
  std::vector<uint8_t> root{0xAF, 0x10, static_cast<uint8_t>(2 * arrays)};
  for (int twice = 0; twice < 2; ++twice)
    for (uint8_t i = 1; i <= arrays; ++i)
      root.push_back(i);
  std::vector<std::vector<uint8_t>> objects{root};
  for (uint8_t i = 1; i <= arrays; ++i) {
    std::vector<uint8_t> array{0xAF, 0x11};
    putBigEndian(array, size, 2);
    array.insert(array.end(), size, static_cast<uint8_t>(arrays + 1));
    objects.push_back(std::move(array));
  }
  objects.push_back(std::move(item));
  return craftedList(objects);
}

// Lists of other writers: what libplist reads, ours reads alike.
TEST(BinaryPlistReaderTest, ReadsCraftedListsAsLibplistDoes) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"one text, many references", referencesToOneText(1000, "Berlin")},
      {"shared arrays", chainedArrays(8, 2)},
      {"shared arrays past what is kept to copy", sharedArraysTwice(100, 1000)},
      {"shared arrays of text past what is kept to copy",
       sharedArraysTwice(20, 100, asciiText(std::string(1000, 'x')))},
      {"nested 200 deep", chainedArrays(200, 1)},
      {"top not the first object", craftedList({{0x10, 7}, {0xA1, 0}}, 1, 1)},
      {"many objects the root never reaches", emptyRootDeclaring(100'000)},
      {"sixteen-byte integer",
       inArray({0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE})},
      {"four-byte real", inArray({0x22, 0x3F, 0xC0, 0, 0})},
      {"count as a one-byte integer", inArray({0x5F, 0x10, 3, 'a', 'b', 'c'})},
      {"UTF-16 with a surrogate pair", inArray(utf16Text({'h', 0xD83D, 0xDE00, 0xE9}))},
      {"keys out of order",
       inArray({0xD2, 2, 3, 4, 5}, {{0x51, 'b'}, {0x51, 'a'}, {0x09}, {0x08}})},
      {"UTF-16 key", inArray({0xD1, 2, 3}, {utf16Text({0xFC}), {0x10, 1}})},
      {"a key also a value", inArray({0xD1, 2, 2}, {{0x51, 'k'}})},
      {"empty data and text", inArray({0xA2, 2, 3}, {{0x40}, {0x50}})},
      {"UID", inArray({0x80, 5})},
      {"UID of eight bytes", inArray({0x87, 0, 0, 0, 0, 0, 0, 1, 2})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto theirs = readByLibplist(c.bytes);
    ASSERT_TRUE(theirs);
    const auto ours = property_list::readBinary(c.bytes);
    ASSERT_TRUE(ours) << ours.error().description();
    EXPECT_EQ(*ours, *theirs);
    EXPECT_EQ(property_list::whyNotReadBack(c.bytes), std::nullopt);
  }
}

// Text and keys that other writers make and other readers take: a NUL is
// kept, a UTF-16 surrogate without its pair reads as U+FFFD, the last entry
// of a repeated key stands; what is read is written back as it was read.
TEST(BinaryPlistReaderTest, ReadsTextOtherReadersTake) {
  const std::string nul("a\0b", 3);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    PropertyListValue read;
  } cases[] = {
      {"NUL in ASCII text", inArray({0x53, 'a', 0, 'b'}), nul},
      {"NUL in UTF-16 text", inArray(utf16Text({'a', 0, 'b'})), nul},
      {"NUL alone", inArray({0x51, 0}), std::string(1, '\0')},
      {"unpaired high surrogate", inArray(utf16Text({0xD83D, 'a'})), "\uFFFDa"},
      {"high surrogate at the end", inArray(utf16Text({'a', 0xD83D})), "a\uFFFD"},
      {"lone low surrogate", inArray(utf16Text({0xDE00})), "\uFFFD"},
      {"reversed pair", inArray(utf16Text({0xDE00, 0xD83D})), "\uFFFD\uFFFD"},
      {"two highs, then a low", inArray(utf16Text({0xD83D, 0xD83D, 0xDE00})), "\uFFFD\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto ours = property_list::readBinary(c.bytes);
    ASSERT_TRUE(ours) << ours.error().description();
    EXPECT_EQ(*ours, PropertyListValue(PropertyListArray{c.read}));
    EXPECT_EQ(property_list::whyNotReadBack(c.bytes), std::nullopt);
    const auto written = property_list::writeBinary(*ours);
    ASSERT_TRUE(written) << written.error().description();
    EXPECT_EQ(property_list::readBinary(*written).value(), *ours);
  }
  // Keys "k", "a", "k": the last "k" stands, in keys read out of order too.
  const auto repeated = inArray({0xD3, 2, 3, 2, 4, 5, 6},
                                {{0x51, 'k'}, {0x51, 'a'}, {0x10, 1}, {0x10, 2}, {0x10, 3}});
  const auto read = property_list::readBinary(repeated);
  ASSERT_TRUE(read) << read.error().description();
  const auto& dictionary = *read->get<PropertyListArray>()->front().get<PropertyListDictionary>();
  ASSERT_EQ(dictionary.size(), 2u);
  EXPECT_EQ(*dictionary.find("k"), PropertyListValue(int64_t{3}));
  EXPECT_EQ(*dictionary.find("a"), PropertyListValue(int64_t{2}));
  EXPECT_EQ(readByLibplist(repeated), *read);
}

// One dictionary of 15 entries referred to a million times, in a file of
// 40 MiB: 47 million values with what holding each costs.
std::vector<uint8_t> manyCopiesOfOneDictionary() {
  PropertyListDictionary dictionary;
  for (char key = 'a'; key < 'a' + 15; ++key)
    dictionary.set(std::string(1, key), int64_t{key});
  const auto one = property_list::writeBinary(PropertyListArray{dictionary});
  return repeatedElement(*one, 1'000'000, 40u << 20);
}

// A root array of one array of `count` references to one number.
std::vector<uint8_t> oneLongElement(uint32_t count) {
  std::vector<uint8_t> element{0xAF, 0x12};
  putBigEndian(element, count, 4);
  element.insert(element.end(), count, 2);
  return craftedList({{0xA1, 1}, element, {0x10, 1}});
}

TEST(BinaryPlistReaderTest, MalformedListsGiveDataCorrupted) {
  const auto valid = craftedList({{0xA2, 1, 2}, {0x51, 'a'}, {0x10, 1}});
  std::vector<uint8_t> truncatedTrailer(valid.begin(), valid.end() - 1);
  auto offsetPastTable = valid;
  offsetPastTable[offsetPastTable.size() - 32 - 24 + 7] = 0xF0;  // object 0's offset
  auto badWidth = valid;
  badWidth[badWidth.size() - 32 + 7] = 9;
  auto tooManyObjects = valid;
  tooManyObjects[tooManyObjects.size() - 32 + 15] = 4;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<uint8_t> nanDate{0x33};
  putBigEndian(nanDate, std::bit_cast<uint64_t>(nan), 8);
  std::vector<uint8_t> farDate{0x33};
  putBigEndian(farDate, std::bit_cast<uint64_t>(1e13), 8);

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {"header only", bytesOf({'b', 'p', 'l', 'i', 's', 't', '0', '0'}), "too short"},
      {"trailer cut short", truncatedTrailer, "bad widths"},
      {"reference width 9", badWidth, "bad widths"},
      {"more objects than the table holds", tooManyObjects, "bad offset table"},
      {"top out of range", craftedList({{0x09}}, 1, 1), "bad offset table"},
      {"offset past the table", offsetPastTable, "object offset out of range"},
      {"reference out of range", inArray({0xA1, 9}), "reference out of range"},
      {"cycle", chainedArrays(3, 1, true), "cycle"},
      {"array holding itself", craftedList({{0xA1, 0}}), "cycle"},
      {"too deep", chainedArrays(300, 1), "nested too deeply"},
      {"ASCII text above 127", inArray({0x52, 0xC3, 0xA9}), "malformed text"},
      {"text past the objects", inArray({0x5F, 0x10, 200, 'a'}), "object runs past the objects"},
      {"integer past the objects", inArray({0x13, 1}), "object runs past the objects"},
      {"count of sixteen bytes",
       inArray({0x5F, 0x14, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 'a'}), "bad count"},
      {"count not an integer", inArray({0x5F, 0x20, 1, 'a'}), "bad count"},
      {"key not text", inArray({0xD1, 2, 2}, {{0x10, 1}}), "key is not text"},
      {"null", inArray({0x00}), "unknown object"},
      {"fill", inArray({0x0F}), "unknown object"},
      {"UID of sixteen bytes", inArray({0x8F, 1}), "unknown object"},
      {"set", inArray({0xC1, 1}, {{0x09}}), "unknown object"},
      {"32-byte integer", inArray({0x15, 0}), "unknown object"},
      {"float date", inArray({0x32, 0, 0, 0, 0}), "unknown object"},
      {"date not a number", inArray(nanDate), "invalid date"},
      {"date beyond microseconds", inArray(farDate), "invalid date"},
      {"over the value budget", chainedArrays(40, 2), "too many values"},
      {"over the most values any file expands to", manyCopiesOfOneDictionary(), "too many values"},
      {"an element over the most values of one", oneLongElement(70'000),
       "an element holds too many values"},
      {"over the text budget", referencesToOneText(100'000, std::string(1024, 't')),
       "too much text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = property_list::readBinary(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, DecodingError::Kind::DataCorrupted);
    EXPECT_EQ(read.error().debugDescription,
              std::string("The given data was not a valid property list (") + c.why + ").");
    // Read one element at a time, as record files are, alike.
    EXPECT_EQ(PropertyListDecoder::decodeList<PropertyListValue>(c.bytes).error(), read.error());
    // The writer's check walks the same graph without building it.
    EXPECT_EQ(property_list::whyNotReadBack(c.bytes), c.why);
  }
}

// A list read one element at a time gives what reading it whole gives: its
// values, the first element's decoding error, or the reader's error even
// when it lies past an element that failed to decode.
TEST(BinaryPlistReaderTest, ListsReadByElementAsWhole) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* error;
  } cases[] = {
      {"texts", craftedList({{0xA2, 1, 2}, {0x51, 'a'}, {0x51, 'b'}}), ""},
      {"a text, then a number", craftedList({{0xA2, 1, 2}, {0x51, 'a'}, {0x10, 7}}),
       "Expected to decode String but found a number instead."},
      {"a number, then malformed text", craftedList({{0xA2, 1, 2}, {0x10, 7}, {0x52, 0xC3, 0xA9}}),
       "The given data was not a valid property list (malformed text)."},
      {"root not a list", craftedList({{0x51, 'a'}}),
       "Expected to decode Array but found a string instead."},
      {"not binary", bytesOf({'x', 'm', 'l'}), "The given data was not a binary property list."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto whole = PropertyListDecoder::decode<std::vector<std::string>>(c.bytes);
    EXPECT_EQ(PropertyListDecoder::decodeList<std::string>(c.bytes), whole);
    EXPECT_EQ(whole ? "" : whole.error().debugDescription, c.error);
  }
}

// The ceilings do not follow the file's size: references to one record are
// read up to the ceiling of values in a small file and in one padded to
// 32 MiB alike, and refused one reference past it; so are references to one
// text up to the ceiling of text.
TEST(BinaryPlistReaderTest, CeilingsDoNotFollowTheFileSize) {
  PropertyListDictionary record;
  for (char key = 'a'; key < 'a' + 20; ++key)
    record.set(std::string(1, key), int64_t{key});
  const auto one = property_list::writeBinary(PropertyListArray{record}).value();
  // The root, then each record: itself, its keys and values, what holding it costs.
  const size_t perRecord = 1 + 2 * 20 + property_list::kValuesPerElement;
  const auto records = static_cast<uint32_t>((property_list::kMaxValues - 1) / perRecord);
  const std::string text(4096, 't');
  const auto texts = static_cast<uint32_t>(property_list::kMaxTextBytes / text.size());
  for (const size_t padTo : {size_t{0}, size_t{32} << 20}) {
    SCOPED_TRACE(padTo);
    EXPECT_EQ(property_list::whyNotReadBack(repeatedElement(one, records, padTo)), std::nullopt);
    EXPECT_EQ(property_list::whyNotReadBack(repeatedElement(one, records + 1, padTo)),
              "too many values");
  }
  EXPECT_EQ(property_list::whyNotReadBack(referencesToOneText(texts, text)), std::nullopt);
  EXPECT_EQ(property_list::whyNotReadBack(referencesToOneText(texts + 1, text)), "too much text");
}

// A record file's root is an array: any other root is refused without being
// built (a dictionary of 20.9 million entries once took 1.4 GiB), with the
// error decoding a list from it gives. A tree read whole stays within a
// ceiling of its own, lower than a record file's.
TEST(BinaryPlistReaderTest, RecordFilesRefuseOtherRootsAndTreesHaveTheirOwnCeiling) {
  const auto small = dictionaryOfOneEntryRepeated(3);
  EXPECT_EQ(property_list::readBinary(small).value().get<PropertyListDictionary>()->size(), 1u);
  EXPECT_EQ(property_list::whyNotReadBack(small), "the root is not an array");
  EXPECT_EQ(PropertyListDecoder::decodeList<PropertyListValue>(small).error().debugDescription,
            "Expected to decode Array but found a dictionary instead.");
  // The root and two values an entry: one past the ceiling of a tree.
  const auto large = dictionaryOfOneEntryRepeated(property_list::kMaxTreeValues / 2);
  EXPECT_EQ(property_list::readBinary(large).error().debugDescription,
            "The given data was not a valid property list (too many values).");
  EXPECT_EQ(property_list::whyNotReadBack(large), "the root is not an array");
}

// The walk's table of reached containers looks at a few slots per call
// whatever the object numbers a file chose: in order, a stride of 2^16, or
// numbers that its former fixed hash put into one run of slots, where 4,096
// numbers took some four million looks. A list of those containers reads.
TEST(BinaryPlistReaderTest, ReachedContainersWorkFollowsTheirCount) {
  constexpr size_t kCount = 4096;
  std::vector<uint32_t> inOrder;
  std::vector<uint32_t> strided;
  for (uint32_t i = 0; i < kCount; ++i) {
    inOrder.push_back(i);
    strided.push_back(i << 16);
  }
  const struct {
    const char* what;
    std::vector<uint32_t> numbers;
  } cases[] = {
      {"in order", inOrder},
      {"a stride of 2^16", strided},
      {"colliding in a fixed hash", numbersCollidingInFixedHash(kCount, 0, 13)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    property_list::ReachedContainers reached;
    // Each number reached, then finished, as the walk does.
    for (const uint32_t number : c.numbers)
      reached.at(number).onPath = true;
    size_t found = 0;
    for (const uint32_t number : c.numbers)
      found += reached.at(number).onPath ? 1 : 0;
    EXPECT_EQ(found, kCount);
    EXPECT_LE(reached.probes(), 4 * 2 * kCount);
  }

  const auto numbers = numbersCollidingInFixedHash(kCount, 6, 13);
  const auto read = PropertyListDecoder::decodeList<PropertyListValue>(
      containersNumbered(numbers, numbers.back() + 1, 1000));
  ASSERT_TRUE(read) << read.error().debugDescription;
  ASSERT_EQ(read->size(), 5u);
  EXPECT_EQ(read->back().get<PropertyListArray>()->size(), kCount - 4000);
}

}  // namespace
}  // namespace lumora::host
