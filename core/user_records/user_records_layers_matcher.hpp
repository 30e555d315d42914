// The user-record layers an online actor knows, highest priority first, and
// how a server result is recognised as one of their records: by position
// when it has a centre, by name and address when it has none.
#pragma once

#include <memory>
#include <set>

#include "lumora/core/user_records/user_records_layer_impl.hpp"
#include "lumora/model/search_result.hpp"

namespace lumora::search {

class UserRecordsLayersMatcher {
 public:
  using LayerPtr = std::shared_ptr<UserRecordsLayerImpl>;
  using Layers = std::set<LayerPtr, UserRecordsLayerImpl::CompareByPriority>;
  using UserRecordHandle = UserRecordsLayerImpl::UserRecordHandle;

  void add(const LayerPtr& layer);
  void remove(const LayerPtr& layer);

  // The first layer, in priority order, that recognises the result.
  UserRecordHandle findBestUserRecordMatch(const SearchResult& result) const;
  // A record within 5 cells of the result's centre: the first of the
  // result's name, else the nearest when it is less than 5 m away.
  UserRecordHandle findBestUserRecordMatchByLocation(const LayerPtr& layer,
                                                     const SearchResult& result) const;
  // A record of the result's name whose address equals the result's first.
  UserRecordHandle findBestUserRecordMatchByName(const LayerPtr& layer,
                                                 const SearchResult& result) const;

  const Layers& layers() const { return layers_; }

  // `findBestUserRecordMatch` as the response builder takes it; valid while
  // this matcher lives.
  UserRecordFinder finder() const {
    return [this](const SearchResult& result) { return findBestUserRecordMatch(result); };
  }

 private:
  Layers layers_;
};

}  // namespace lumora::search
