// What the offline engine announces about its index: regions indexed,
// re-indexed or removed, and tiles that could not be indexed.
#pragma once

#include <cstdint>
#include <string>

namespace lumora::search {

struct OfflineIndexChangeEvent {
  enum class Type : uint32_t { Added = 0, Updated = 1, Removed = 2 };
  Type type = Type::Added;
  std::string region;
  std::string dataset;
  std::string version;
  bool operator==(const OfflineIndexChangeEvent&) const = default;
};

struct OfflineIndexError {
  std::string region;
  std::string dataset;
  std::string version;
  std::string tile;
  std::string message;
  bool operator==(const OfflineIndexError&) const = default;
};

}  // namespace lumora::search
