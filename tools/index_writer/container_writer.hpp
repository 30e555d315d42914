// Builds an index file: sections at 8-byte aligned offsets and a sorted tag table.
#pragma once

#include <map>
#include <string>

#include "tools/index_writer/byte_writer.hpp"

namespace testsupport {

class ContainerWriter {
 public:
  ContainerWriter& Add(const std::string& tag, Bytes body);
  void Remove(const std::string& tag) { sections_.erase(tag); }
  Bytes Build() const;

 private:
  std::map<std::string, Bytes> sections_;
};

}  // namespace testsupport
