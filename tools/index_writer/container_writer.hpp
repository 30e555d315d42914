// Builds an index file: sections at 8-byte aligned offsets (unless asked
// otherwise) and a sorted tag table.
#pragma once

#include <map>
#include <set>
#include <string>

#include "tools/index_writer/byte_writer.hpp"

namespace testsupport {

class ContainerWriter {
 public:
  ContainerWriter& Add(const std::string& tag, Bytes body);
  void Remove(const std::string& tag) { sections_.erase(tag); }
  // Starts the tag's section at 4 mod 8, as another writer may place a
  // section that is read through the file rather than mapped.
  ContainerWriter& StartOffWord(const std::string& tag);
  Bytes Build() const;

 private:
  std::map<std::string, Bytes> sections_;
  std::set<std::string> offWord_;
};

}  // namespace testsupport
