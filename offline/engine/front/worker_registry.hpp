// The search workers of one tile variant, and the three offline queries that
// fan out over them on the thread pool, one task per worker, the tasks of
// different workers side by side. Queries are numbered, and take their
// workers, when they are asked for, so one that starts late cannot overtake a
// newer one nor meet the workers of a later update; an answer whose number is
// no longer the newest has been overtaken.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lumora/offline/engine/front/accumulator.hpp"
#include "lumora/offline/engine/front/worker.hpp"
#include "lumora/offline/engine/reverse/reverse_geocoding.hpp"
#include "lumora/platform/common/mutex.hpp"

namespace api {

class Search {
  struct Held;
  using WorkerPtr = std::shared_ptr<Held>;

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

  // A query asked for now and run later. Its number overtakes every query
  // numbered before it; it searches the workers registered now, so the
  // changes made before it runs (its tiles delivered again, its region gone
  // to another front) do not reach it.
  class Reserved {
    friend class Search;
    Reserved(uint32_t number, std::vector<WorkerPtr> workers)
        : number_(number), workers_(std::move(workers)) {}
    uint32_t number_;
    std::vector<WorkerPtr> workers_;
  };
  Reserved Reserve();

  // Each query runs as reserved, or takes its number and workers when it
  // starts. Of all workers' hits, the first `keep` in result order.
  Result DoSearch(const search::Search::Parameters& params,
                  size_t keep = std::numeric_limits<size_t>::max(),
                  const std::optional<Reserved>& reserved = {});
  Result DoReverse(const search::ReverseGeocoding::Parameters& params,
                   const std::optional<Reserved>& reserved = {});
  Result FindAddresses(const search::Search::Parameters& params,
                       const std::optional<Reserved>& reserved = {});

  uint32_t RequestCounter() const { return requestCounter_.load(); }
  size_t WorkerCount() const;

  // Holds back the changes to the worker list made while it lives and hands
  // them to searches in one step when it goes: a search meets the workers of
  // before or of after, never a tile between its old worker and its new one.
  // One lives at a time.
  class Changes {
   public:
    explicit Changes(Search& registry);
    ~Changes();
    Changes(const Changes&) = delete;
    Changes& operator=(const Changes&) = delete;

   private:
    Search& registry_;
  };

 private:
  // A worker and the lock its tasks hold while they run: a tile's readers and
  // driver serve one task at a time, whichever query it belongs to.
  struct Held {
    explicit Held(std::unique_ptr<Worker> held) : worker(std::move(held)) {}
    const std::unique_ptr<Worker> worker;
    lumora::common::Mutex running;
    // Set by the first search that found the tile damaged or changed
    // underneath: its bytes no longer hold what was read, so it answers
    // nothing until its region delivers the tile again (a new worker).
    bool damaged LUMORA_GUARDED_BY(running) = false;
    // Set while the tile's searches fail to read its file; the next search
    // tries again, and only the first failure of a run is logged.
    bool failing LUMORA_GUARDED_BY(running) = false;
  };
  // Runs the query on one worker and hands its hits to the accumulator.
  using Query = std::function<void(Worker&, Accumulator&)>;

  // Runs the query on the worker under its lock, unless the tile was found
  // damaged or changed, which marks it and is logged once; a failed system
  // read fails only this search of the tile.
  static void RunOnWorker(Held& held, const Query& query, Accumulator& accumulator);

  template <typename Selects>
  std::pair<uint32_t, std::vector<WorkerPtr>> Select(Selects&& selects,
                                                     const std::optional<Reserved>& reserved);
  Result DoImpl(uint32_t requestNumber, std::vector<WorkerPtr> workers, const Query& query,
                size_t keep = std::numeric_limits<size_t>::max());

  // Removes the first worker, in list order, that matches.
  template <typename Matches>
  void RemoveFirst(Matches&& matches);

  // The list that changes: the one held back while Changes live, else the searched one.
  std::vector<WorkerPtr>& Changing() LUMORA_REQUIRES(mutex_) {
    return changing_ ? *changing_ : workers_;
  }

  // The workers searches select from.
  std::vector<WorkerPtr> workers_ LUMORA_GUARDED_BY(mutex_);
  std::optional<std::vector<WorkerPtr>> changing_ LUMORA_GUARDED_BY(mutex_);
  // Guards the worker lists only; a task keeps its worker alive past removal.
  mutable lumora::common::Mutex mutex_;
  std::atomic<uint32_t> requestCounter_{0};
};

}  // namespace api
