// The binary property-list writer's other entries: the encoder's tree
// written as it stands, without first copying it into a value tree, and a
// record file's list written an element at a time. The value-tree entry is
// `property_list::writeBinary` beside the reader.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/platform/common/expected.hpp"
#include "lumora/platform/host/binary_plist_reader.hpp"
#include "lumora/platform/host/coding_error.hpp"

namespace lumora::host {
struct EncodingNode;
}

namespace lumora::host::property_list {

// As `writeBinary` of the value tree that `root.finish()` would give.
common::Expected<std::vector<uint8_t>, EncodingError> writeBinary(const EncodingNode& root);

class Writer;

// A root array written an element at a time: each element's tree may go
// once it is added, as the writer keeps what it needs. What reading the
// list back costs is counted as it grows, exactly as the reader counts it,
// so a list a reader within `budget` would refuse is never made, and no
// read is needed to know it.
class BinaryListWriter {
 public:
  explicit BinaryListWriter(ReadBudget budget);
  ~BinaryListWriter();
  BinaryListWriter(const BinaryListWriter&) = delete;
  BinaryListWriter& operator=(const BinaryListWriter&) = delete;

  // Leaves the element out, and says why, when it cannot be written (a
  // date further from 2001 than a reader takes, text that is not UTF-8) or
  // holds more values than a reader takes of one element.
  std::optional<EncodingError> add(const EncodingNode& element);
  // The list of the elements added; an error saying why a reader would
  // refuse it (its size, its values, its texts).
  common::Expected<std::vector<uint8_t>, EncodingError> finish();

 private:
  static common::Unexpected<EncodingError> refused(const std::string& why);

  std::unique_ptr<Writer> writer_;
  ReadBudget budget_;
  uint64_t values_ = 0;
  uint64_t textBytes_ = 0;
};

}  // namespace lumora::host::property_list
