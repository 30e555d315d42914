// The binary property-list writer against libplist's own writer: the same
// content for libplist and for plistlib, object and offset widths that
// grow with the file, shared texts, and the encoder's tree written alike;
// a list written an element at a time counts what reading it costs as the
// reader does.
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "lumora/platform/host/binary_plist_writer.hpp"
#include "lumora/platform/host/platform_value_coding.hpp"
#include "lumora/platform/host/standard_coding.hpp"
#include "tests/platform/host/host_test_support.hpp"

namespace lumora::host {
namespace {

using test::oracleDump;
using test::TempFolder;

// libplist's writer, kept here as the independent second writer.
plist_t toLibplist(const PropertyListValue& value) {
  using Kind = PropertyListValue::Kind;
  switch (value.kind()) {
    case Kind::Boolean:
      return plist_new_bool(*value.get<bool>());
    case Kind::Integer:
      return plist_new_uint(static_cast<uint64_t>(*value.get<int64_t>()));
    case Kind::UnsignedInteger:  // libplist writes these as negative numbers
      break;
    case Kind::Real:
      return plist_new_real(*value.get<double>());
    case Kind::String:
      return plist_new_string(value.get<std::string>()->c_str());
    case Kind::Date: {
      const int64_t micros = value.get<Date>()->microsecondsSinceReference();
      const int64_t seconds = micros >= 0 ? micros / 1'000'000 : (micros - 999'999) / 1'000'000;
      return plist_new_date(static_cast<int32_t>(seconds),
                            static_cast<int32_t>(micros - seconds * 1'000'000));
    }
    case Kind::Data: {
      const auto& data = *value.get<PropertyListData>();
      return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
    }
    case Kind::Array: {
      plist_t array = plist_new_array();
      for (const auto& item : *value.get<PropertyListArray>())
        plist_array_append_item(array, toLibplist(item));
      return array;
    }
    case Kind::Dictionary: {
      plist_t dict = plist_new_dict();
      for (const auto& [key, item] : value.get<PropertyListDictionary>()->entries())
        plist_dict_set_item(dict, key.c_str(), toLibplist(item));
      return dict;
    }
  }
  return nullptr;
}

std::vector<uint8_t> writtenByLibplist(const PropertyListValue& value) {
  std::unique_ptr<void, void (*)(plist_t)> root(toLibplist(value), plist_free);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  std::vector<uint8_t> copy(bytes, bytes + length);
  plist_to_bin_free(bytes);
  return copy;
}

// What plistlib reads from `bytes`, in tagged JSON.
std::string plistlibReads(const TempFolder& folder, const std::vector<uint8_t>& bytes) {
  const auto file = folder.path() / "list.bplist";
  test::writeFile(file, bytes);
  return oracleDump(file);
}

PropertyListValue everyKindAndWidth() {
  PropertyListArray integers;
  for (const int64_t n : {int64_t{0}, int64_t{255}, int64_t{256}, int64_t{65535}, int64_t{65536},
                          int64_t{4294967295}, int64_t{4294967296}, int64_t{-1},
                          std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
    integers.emplace_back(n);
  PropertyListArray reals;
  for (const double x :
       {0.0, -0.0, 0.5, 0.1, -1e300, 52.52, std::numeric_limits<double>::infinity()})
    reals.emplace_back(x);
  PropertyListArray dates;
  for (const int64_t micros : {int64_t{0}, int64_t{-1}, int64_t{-1'500'000}, int64_t{1'234'567},
                               int64_t{786'000'000'000'001}})
    dates.emplace_back(Date::fromMicrosecondsSinceReference(micros));
  PropertyListArray texts;
  for (const char* text : {"", "ascii", "Caf\u00e9", "\u6771\u4eac", "\U0001F600 and more text",
                           "fifteen chars..", "sixteen chars..."})
    texts.emplace_back(text);
  PropertyListArray many;
  for (int i = 0; i < 20; ++i) {
    many.emplace_back(i);
    many.emplace_back("ascii");
  }
  PropertyListDictionary wide;
  for (int i = 0; i < 17; ++i)
    wide.set("key" + std::to_string(i),
             i % 3 == 0 ? PropertyListValue("key1") : PropertyListValue(i));

  PropertyListDictionary root;
  root.set("integers", std::move(integers));
  root.set("reals", std::move(reals));
  root.set("dates", std::move(dates));
  root.set("texts", std::move(texts));
  root.set("booleans", PropertyListArray{true, false, true});
  root.set("data", PropertyListArray{PropertyListData{}, PropertyListData(40, 0xAB)});
  root.set("many", std::move(many));
  root.set("wide", std::move(wide));
  root.set("empty", PropertyListArray{PropertyListArray{}, PropertyListDictionary{}});
  root.set("\u00fcber", "ascii");  // a key shared with text values
  return root;
}

TEST(BinaryPlistWriterTest, SameContentAsLibplistsWriterForBothReaders) {
  TempFolder folder;
  const PropertyListValue tree = everyKindAndWidth();
  const auto ours = property_list::writeBinary(tree);
  ASSERT_TRUE(ours) << ours.error().description();
  const auto theirs = writtenByLibplist(tree);

  auto readBack = property_list::readBinary(*ours);
  ASSERT_TRUE(readBack) << readBack.error().description();
  EXPECT_EQ(*readBack, tree);
  EXPECT_EQ(*property_list::readBinary(theirs), tree);
  EXPECT_EQ(plistlibReads(folder, *ours), plistlibReads(folder, theirs));
}

TEST(BinaryPlistWriterTest, ReferenceAndOffsetWidthsGrowWithTheFile) {
  TempFolder folder;
  struct Case {
    int count;
    uint8_t refWidth;
    uint8_t offsetWidth;
  } cases[] = {{10, 1, 1}, {300, 2, 2}, {70'000, 3, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    PropertyListArray items;
    for (int i = 0; i < c.count / 2; ++i) {
      items.emplace_back(int64_t{i} * 1000);
      items.emplace_back(i + 0.5);
    }
    const PropertyListValue tree(std::move(items));
    const auto bytes = *property_list::writeBinary(tree);
    const size_t trailer = bytes.size() - 32;
    EXPECT_EQ(bytes[trailer + 6], c.offsetWidth);
    EXPECT_EQ(bytes[trailer + 7], c.refWidth);
    EXPECT_EQ(*property_list::readBinary(bytes), tree);
    if (c.count > 65536) {
      EXPECT_EQ(plistlibReads(folder, bytes), plistlibReads(folder, writtenByLibplist(tree)));
    }
  }
}

TEST(BinaryPlistWriterTest, EqualTextsAndNumbersAreStoredOnce) {
  const std::string street = "Unter den Linden, Berlin-Mitte";
  PropertyListArray records;
  for (int i = 0; i < 1000; ++i) {
    PropertyListDictionary record;
    record.set("street", street);
    record.set("reviewCount", 42);
    records.emplace_back(std::move(record));
  }
  // Each record: its reference in the array, its dictionary object (marker
  // and four references) and its offset; the texts and the number once.
  const auto bytes = *property_list::writeBinary(PropertyListValue(records));
  EXPECT_LT(bytes.size(), 1000u * (2 + 1 + 4 * 2 + 2) + 200);
}

// As other writers share the containers a program holds once: records
// alike but for their name share their point, their tags and their
// photo's data, and records equal in all share the whole record.
TEST(BinaryPlistWriterTest, EqualArraysDictionariesAndDataAreStoredOnce) {
  TempFolder folder;
  PropertyListArray records;
  for (int i = 0; i < 1000; ++i) {
    PropertyListDictionary record;
    record.set("name", "Cafe " + std::to_string(i % 500));
    record.set("point", PropertyListArray{13.4, 52.52});
    record.set("tags", PropertyListArray{"cafe", PropertyListDictionary{}, PropertyListArray{}});
    record.set("photo", PropertyListData(100, 0xAB));
    records.emplace_back(std::move(record));
  }
  const PropertyListValue tree(std::move(records));
  const auto bytes = *property_list::writeBinary(tree);
  // The root's references and, for 500 records, the dictionary (marker,
  // eight references, offset) and its name (marker, eight letters at most,
  // offset); the shared parts once. Unshared, the data alone took 100 KB.
  EXPECT_LT(bytes.size(), 1000u * 2 + 500u * (1 + 8 * 2 + 2) + 500u * (1 + 8 + 2) + 500);
  EXPECT_EQ(*property_list::readBinary(bytes), tree);
  EXPECT_EQ(plistlibReads(folder, bytes), plistlibReads(folder, writtenByLibplist(tree)));
}

// A real that four bytes hold exactly takes four, as other writers store
// it, so a list they wrote is never larger when written back; others eight.
TEST(BinaryPlistWriterTest, RealsTakeFourBytesWhenTheyHoldThemExactly) {
  TempFolder folder;
  const struct {
    double value;
    uint8_t marker;
  } cases[] = {
      {0.5, 0x22},   {-0.0, 0x22}, {4.5, 0x22},  {std::numeric_limits<double>::infinity(), 0x22},
      {52.52, 0x23}, {0.1, 0x23},  {1e300, 0x23}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const PropertyListValue tree(PropertyListArray{c.value});
    const auto bytes = *property_list::writeBinary(tree);
    // The header, the real, then the array that refers to it.
    EXPECT_EQ(bytes[8], c.marker);
    const auto back = property_list::readBinary(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::bit_cast<uint64_t>(*(*back->get<PropertyListArray>())[0].get<double>()),
              std::bit_cast<uint64_t>(c.value));
    EXPECT_EQ(plistlibReads(folder, bytes), plistlibReads(folder, writtenByLibplist(tree)));
  }
}

// Integers at the edges of the signed range as plistlib and XML lists hold
// them read to the same value, and are written as other writers write them:
// above INT64_MAX in sixteen bytes, the high eight zero; else in eight.
TEST(BinaryPlistWriterTest, IntegersAboveTheSignedRangeKeepTheirValue) {
  TempFolder folder;
  const struct {
    const char* text;
    PropertyListValue value;
    uint8_t marker;
  } cases[] = {
      {"-1", PropertyListValue(int64_t{-1}), 0x13},
      {"9223372036854775807", PropertyListValue(std::numeric_limits<int64_t>::max()), 0x13},
      {"9223372036854775808", PropertyListValue(uint64_t{1} << 63), 0x14},
      {"18446744073709551615", PropertyListValue(std::numeric_limits<uint64_t>::max()), 0x14},
  };
  std::string tagged;
  PropertyListArray values;
  for (const auto& c : cases) {
    tagged += std::string(tagged.empty() ? "" : ", ") + R"({"int": )" + c.text + "}";
    values.push_back(c.value);
  }
  tagged = R"({"array": [)" + tagged + "]}";
  const auto fromPlistlib = folder.path() / "plistlib.bplist";
  test::oracleWrite({{fromPlistlib, tagged}});
  const auto theirs = property_list::readBinary(test::readFile(fromPlistlib));
  ASSERT_TRUE(theirs) << theirs.error().description();
  EXPECT_EQ(*theirs, PropertyListValue(values));
  EXPECT_EQ(plistlibReads(folder, *property_list::writeBinary(PropertyListValue(values))), tagged);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string xml =
        std::string("<plist version=\"1.0\"><integer>") + c.text + "</integer></plist>";
    const auto fromXml =
        property_list::read(std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
    ASSERT_TRUE(fromXml) << fromXml.error().description();
    EXPECT_EQ(*fromXml, c.value);
    const PropertyListValue tree(PropertyListArray{c.value});
    const auto bytes = *property_list::writeBinary(tree);
    EXPECT_EQ(bytes[8], c.marker);  // the header, then the number
    EXPECT_EQ(*property_list::readBinary(bytes), tree);
  }
}

TEST(BinaryPlistWriterTest, EncoderTreeWritesAsItsFinishedValue) {
  EncodingNode root;
  Encoder encoder(root);
  auto keyed = encoder.keyed();
  keyed.encode("b", std::string("first"));
  auto nested = keyed.nestedUnkeyed("list");
  keyed.encode("a", 1.5);
  nested.encode(Date::fromSecondsSince1970(1765705807));
  nested.nestedKeyed();  // nothing written: an empty dictionary
  nested.encode(std::map<std::string, int>{{"z", 1}, {"y", 2}});
  keyed.encode("b", std::string("second"));
  keyed.encode("untouched", DateComponents{});
  EXPECT_EQ(*property_list::writeBinary(root), *property_list::writeBinary(root.finish()));

  const std::map<std::string, std::vector<LocationCoordinate2D>> places{
      {"home", {{52.5, 13.4}}}, {"work", {{48.1, 11.6}, {48.2, 11.5}}}};
  EXPECT_EQ(*PropertyListEncoder::encode(places),
            *property_list::writeBinary(*PropertyListEncoder::encodeValue(places)));
}

// The list writer takes an element's tree and keeps what it needs, so the
// tree may go at once; what reading the list costs it counts exactly as
// the reader does (shared objects at each use, keys, UTF-16 text at three
// bytes a unit, what holding an element costs). At the budget a list costs
// it writes the list and the reader takes it; one value or one byte of
// text less and both refuse it, for the same reason.
TEST(BinaryPlistWriterTest, ListWriterRefusesExactlyWhatTheReaderRefuses) {
  const PropertyListValue shared = PropertyListDictionary::fromEntries(
      {{"name", "Caf\u00e9"}, {"tags", PropertyListArray{"a", "b", "a"}}});
  const struct {
    const char* what;
    std::vector<PropertyListValue> elements;
  } cases[] = {
      {"texts and numbers", {"one", int64_t{2}, 2.5, true}},
      {"one dictionary in every element", {shared, shared, shared}},
      {"shared within elements",
       {PropertyListArray{shared, shared}, PropertyListDictionary::fromEntries({{"x", shared}})}},
      {"UTF-16 text, data and dates",
       {"Stra\u00dfe \u2615", PropertyListData{1, 2, 3}, Date::fromSecondsSince1970(0)}},
  };
  constexpr size_t kAny = SIZE_MAX / 4;
  constexpr size_t kPerElement = 16;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto written = [&c](property_list::ReadBudget budget) {
      property_list::BinaryListWriter writer(budget);
      std::vector<size_t> leftOut;
      for (size_t i = 0; i < c.elements.size(); ++i) {
        EncodingNode element;  // gone before the next is added
        Encoder(element).encodeValue(c.elements[i]);
        if (writer.add(element)) leftOut.push_back(i);
      }
      return std::pair(writer.finish(), leftOut);
    };
    const auto bytes = written({kAny, kAny, kPerElement, kAny}).first.value();
    PropertyListArray expected(c.elements.begin(), c.elements.end());
    EXPECT_EQ(property_list::readBinary(bytes).value(), PropertyListValue(expected));
    // The least budget the reader takes the list within, one limit at a time.
    const auto least = [&bytes](auto budgetOf) {
      size_t low = 0;
      size_t high = 1 << 20;
      while (low + 1 < high) {
        const size_t middle = (low + high) / 2;
        const bool read =
            !property_list::checkBinaryElements(bytes, property_list::kMaxDepth, budgetOf(middle));
        (read ? high : low) = middle;
      }
      return high;
    };
    const auto byValues = [](size_t n) {
      return property_list::ReadBudget{n, kAny, kPerElement, kAny};
    };
    const auto byText = [](size_t n) {
      return property_list::ReadBudget{kAny, n, kPerElement, kAny};
    };
    const auto byElement = [](size_t n) {
      return property_list::ReadBudget{kAny, kAny, kPerElement, n};
    };
    for (const auto& [budgetOf, why] :
         {std::pair<property_list::ReadBudget (*)(size_t), std::string>{byValues,
                                                                        "too many values"},
          {byText, "too much text"}}) {
      const size_t cost = least(budgetOf);
      EXPECT_EQ(written(budgetOf(cost)).first.value(), bytes);
      EXPECT_EQ(written(budgetOf(cost - 1)).first.error().debugDescription,
                "the file would not be read back (" + why + ")");
      EXPECT_EQ(
          property_list::checkBinaryElements(bytes, property_list::kMaxDepth, budgetOf(cost - 1)),
          why);
    }
    // The largest element: left out, and the others written.
    const size_t largest = least(byElement);
    EXPECT_TRUE(written(byElement(largest)).second.empty());
    const auto [within, leftOut] = written(byElement(largest - 1));
    ASSERT_TRUE(within);
    EXPECT_FALSE(leftOut.empty());
    EXPECT_EQ(property_list::readBinary(*within).value().get<PropertyListArray>()->size(),
              c.elements.size() - leftOut.size());
  }
}

}  // namespace
}  // namespace lumora::host
