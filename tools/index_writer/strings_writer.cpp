/*
 * Lays out the text sections: per-object strings with a compressed offset list, deduplicated
 * strings reached through grid buckets, house numbers split into packed values and texts, and
 * fixed-width key-value records.
 */
#include "tools/index_writer/strings_writer.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "tools/index_writer/byte_writer.hpp"
#include "tools/index_writer/succinct_writer.hpp"

namespace testsupport {

void AddStrings(ContainerWriter& out, const std::string& name,
                const std::vector<std::optional<std::string>>& texts) {
  ByteWriter plain;
  plain.String("");  // offset 0 stands for "no text"
  std::vector<uint64_t> offsets;
  for (const auto& text : texts) {
    // Texts are not shared: each present text is appended and its start recorded.
    offsets.push_back(text ? plain.Size() : 0);
    if (text) plain.String(*text);
  }
  ByteWriter list;
  WriteCompressedList(list, offsets);
  out.Add(name + "_plain", plain.Take()).Add(name + "_offset", list.Take());
}

void AddBucketStrings(ContainerWriter& out, const std::string& name,
                      const std::vector<uint32_t>& firstIds,
                      const std::vector<std::string>& texts) {
  std::map<std::string, uint64_t> index;
  ByteWriter plain;
  std::vector<uint64_t> textOffsets;
  for (const auto& t : texts) {
    // Distinct texts are numbered by first use and stored once.
    if (index.count(t)) continue;
    index[t] = textOffsets.size();
    textOffsets.push_back(plain.Size());
    plain.String(t);
  }
  ByteWriter bucketPlain;
  std::vector<uint64_t> bucketOffsets = {0};
  // Bucket b covers ids firstIds[b] to firstIds[b + 1] - 1. An empty bucket adds no bytes, so its
  // start and end offsets are equal.
  for (size_t b = 0; b + 1 < firstIds.size(); ++b) {
    std::vector<uint64_t> indexes;
    for (uint32_t id = firstIds[b]; id < firstIds[b + 1]; ++id)
      indexes.push_back(index[texts[id]]);
    // Numbers may repeat but not fall: texts first used as 0 then 1 that appear in one bucket as
    // 1, 0 throw.
    if (!std::is_sorted(indexes.begin(), indexes.end())) throw std::logic_error("bucket order");
    if (!indexes.empty()) bucketPlain.Append(EliasFanoBytes(indexes));
    bucketOffsets.push_back(bucketPlain.Size());
  }
  out.Add(name + "_plain", plain.Take())
      .Add(name + "_idx_plain", bucketPlain.Take())
      .Add(name + "_idx_offset", EliasFanoBytes(bucketOffsets))
      .Add(name + "_offset", EliasFanoBytes(textOffsets));
}

void AddHouseNumbers(ContainerWriter& out, const std::string& name,
                     const std::vector<HouseNumber>& numbers, uint8_t width) {
  Bits isText;
  std::vector<uint32_t> values;
  std::vector<std::optional<std::string>> texts;
  for (const HouseNumber& n : numbers) {
    // isText marks the text entries, so the n-th set bit belongs to the n-th entry of texts.
    isText.push_back(n.index() == 1);
    if (n.index() == 0) values.push_back(std::get<0>(n));
    if (n.index() == 1) texts.push_back(std::get<1>(n));
  }
  ByteWriter body;
  body.U32(static_cast<uint32_t>(numbers.size()));
  body.U8(width);
  body.Append(PackBits(values, width));
  out.Add(name, body.Take()).Add(name + "_idx", RsBitVectorBytes(isText));
  AddStrings(out, name, texts);
}

// Writes eight bytes per pair, key then value, in the order given.
Bytes KeyValueRecords(const std::vector<std::pair<uint32_t, uint32_t>>& sorted) {
  ByteWriter w;
  for (auto [k, v] : sorted) {
    w.U32(k);
    w.U32(v);
  }
  return w.Take();
}

}  // namespace testsupport
