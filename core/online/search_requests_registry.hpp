// The engine's live online requests: a request id is present from its start
// until it is answered or cancelled, with the id of its HTTP request once
// known. Touched only on the engine's scheduler.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace lumora::search {

class SearchRequestsRegistry {
 public:
  // Keeps an existing entry as it is.
  void add(uint64_t requestId, std::optional<uint64_t> httpRequestId = std::nullopt) {
    requests_.try_emplace(requestId, httpRequestId);
  }
  // True when the id was present.
  bool remove(uint64_t requestId) { return requests_.erase(requestId) > 0; }
  bool contains(uint64_t requestId) const { return requests_.contains(requestId); }
  // Ignored for an id that is not present.
  void assignHttpRequestId(uint64_t requestId, uint64_t httpRequestId) {
    if (auto entry = requests_.find(requestId); entry != requests_.end()) {
      entry->second = httpRequestId;
    }
  }
  std::optional<uint64_t> getHttpRequestId(uint64_t requestId) const {
    auto entry = requests_.find(requestId);
    return entry == requests_.end() ? std::nullopt : entry->second;
  }

 private:
  std::unordered_map<uint64_t, std::optional<uint64_t>> requests_;
};

}  // namespace lumora::search
