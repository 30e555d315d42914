// The records of one user-record layer with their indexes: words of names and
// index tokens, words of categories, and grid cells of centres. Lives on the
// engines' shared scheduler; only the name is read from elsewhere.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "lumora/core/results/user_record_match.hpp"
#include "lumora/core/user_records/geo_index.hpp"
#include "lumora/core/user_records/trie.hpp"
#include "lumora/model/user_record.hpp"

namespace lumora::search {

class UserRecordsLayerImpl {
 public:
  using UserRecordHandle = UserRecordMatch;

  // A record as the layer keeps it, with the number of the upsert that
  // stored it.
  struct StoredRecord {
    UserRecord record;
    uint64_t sequence = 0;
  };

  // Records by id as bytes; the set can be searched with a bare id.
  struct CompareID {
    using is_transparent = void;
    bool operator()(const StoredRecord& a, const StoredRecord& b) const {
      return a.record.id < b.record.id;
    }
    bool operator()(const StoredRecord& a, std::string_view id) const { return a.record.id < id; }
    bool operator()(std::string_view id, const StoredRecord& b) const { return id < b.record.id; }
  };

  // Higher priority first; equal priorities by object address.
  struct CompareByPriority {
    bool operator()(const std::shared_ptr<UserRecordsLayerImpl>& a,
                    const std::shared_ptr<UserRecordsLayerImpl>& b) const;
  };

  // How the word indexes refer to a stored record. References order by the
  // upsert that stored the record, so appending keeps every word's list in
  // order, lookups need no sorting, and the order does not depend on where
  // records lie in memory.
  struct RecordRef {
    uint64_t sequence = 0;
    const UserRecord* record = nullptr;
    bool operator==(const RecordRef& other) const { return sequence == other.sequence; }
    bool operator<(const RecordRef& other) const { return sequence < other.sequence; }
  };

  using RecordSet = std::set<StoredRecord, CompareID>;
  using RecordTrie = Trie<RecordRef>;
  using RecordGrid = GeoIndex<const UserRecord*>;

  UserRecordsLayerImpl(std::string name, int32_t priority);

  // Stores the record in place of any with its id. A record that cannot be
  // indexed (text that is not UTF-8, a centre that is not finite) is refused
  // and the layer stays as it was.
  void upsert(UserRecord record);
  // Unknown ids are ignored.
  void remove(const std::string& id);
  void clear();

  // The one normalization of every stored or looked-up word.
  static std::string normalize(const std::string& text);

  const std::string& name() const { return name_; }
  int32_t priority() const { return priority_; }
  const RecordSet& records() const { return records_; }
  const RecordTrie& nameIndex() const { return nameIndex_; }
  const RecordGrid& gridIndex() const { return gridIndex_; }
  const RecordTrie& categoryIndex() const { return categoryIndex_; }

  UserRecordHandle handle(const UserRecord* record) const { return {record, name_, priority_}; }

 private:
  RecordSet records_;
  RecordTrie nameIndex_;
  RecordGrid gridIndex_;
  RecordTrie categoryIndex_;
  const std::string name_;
  const int32_t priority_;
  uint64_t nextSequence_ = 0;
};

}  // namespace lumora::search
