// The search workers of one tile variant, and the three offline queries that
// fan out over them on the thread pool. Queries are numbered; an answer whose
// number is no longer the newest has been overtaken.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "offline/engine/front/accumulator.hpp"
#include "offline/engine/front/worker.hpp"
#include "offline/engine/reverse/reverse_geocoding.hpp"
#include "platform/common/mutex.hpp"

namespace api {

class Search {
 public:
  static constexpr double kPlaceThresholdMetres = 10000;

  struct Result {
    std::vector<ResultItem> items;  // in result order
    uint32_t requestNumber = 0;
  };

  Search() = default;
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  // Takes the worker; the returned pointer identifies it for RemoveWorker.
  const Worker* AddRegion(std::unique_ptr<Worker> worker);
  // Removes the first worker whose name equals `name` exactly.
  void RemoveRegion(const std::string& name);
  // Removes exactly that worker, whatever its name.
  void RemoveWorker(const Worker* worker);

  Result DoSearch(const search::Search::Parameters& params);
  Result DoReverse(const search::ReverseGeocoding::Parameters& params);
  Result FindAddresses(const search::Search::Parameters& params);

  uint32_t RequestCounter() const { return requestCounter_.load(); }
  size_t WorkerCount() const;

 private:
  using WorkerPtr = std::shared_ptr<Worker>;
  // Runs the query on one worker and hands its hits to the accumulator.
  using Query = std::function<void(Worker&, Accumulator&)>;

  template <typename Selects>
  std::pair<uint32_t, std::vector<WorkerPtr>> Select(Selects&& selects);
  Result DoImpl(uint32_t requestNumber, std::vector<WorkerPtr> workers, const Query& query);

  std::vector<WorkerPtr> workers_ GUARDED_BY(mutex_);
  // Guards the worker list; every worker task holds it while it runs, so a
  // tile's readers and driver serve one task at a time.
  mutable lumora::common::Mutex mutex_;
  std::atomic<uint32_t> requestCounter_{0};
};

}  // namespace api
