/*
 * Collects tagged section bodies and serialises them into one image: an 8-byte header giving the
 * offset of a trailing table, then the bodies in sorted tag order, then the table of tag, start
 * and length for each.
 */
#include "tools/index_writer/container_writer.hpp"

namespace testsupport {

ContainerWriter& ContainerWriter::Add(const std::string& tag, Bytes body) {
  // A repeated tag keeps only the last body.
  sections_[tag] = std::move(body);
  return *this;
}

ContainerWriter& ContainerWriter::StartOffWord(const std::string& tag) {
  offWord_.insert(tag);
  return *this;
}

Bytes ContainerWriter::Build() const {
  ByteWriter file;
  file.U64(0);  // patched with the table offset
  ByteWriter table;
  table.VarUint(sections_.size());
  for (const auto& [tag, body] : sections_) {
    file.PadTo(8);
    if (offWord_.contains(tag)) file.U32(0);
    table.String(tag);
    table.VarUint(file.Size());
    table.VarUint(body.size());
    file.Append(body);
  }
  const uint64_t tableOffset = file.Size();
  file.Append(table.Data());
  Bytes bytes = file.Take();
  for (int i = 0; i < 8; ++i)
    bytes[i] = static_cast<uint8_t>(tableOffset >> (8 * i));
  return bytes;
}

}  // namespace testsupport
