/*
 * Runs each query over a list of workers on the shared thread pool and gathers their items in one
 * accumulator. Workers live as shared Held entries; a Changes object copies the list, AddRegion
 * and the removals edit the copy, and its destructor swaps it in, so a running query keeps the
 * list it took. Reserve numbers a request and takes the current list; a query whose number is no
 * longer the latest returns empty before running. Each worker's failures are caught per query:
 * read errors are logged once in a row, and a damaged tile stops answering for good.
 */
#include "lumora/offline/engine/front/worker_registry.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "lumora/offline/storage/io/exception.hpp"
#include "lumora/platform/common/log.hpp"
#include "lumora/platform/common/mutex.hpp"
#include "lumora/platform/common/scheduler.hpp"

namespace api {
namespace {

using lumora::common::CondVar;
using lumora::common::Mutex;
using lumora::common::MutexLock;

// Counts the tasks of one query down; a task counts as done when it has run
// or when the pool drops it unrun, so the query never waits forever.
class Fanout {
 public:
  explicit Fanout(size_t tasks) : remaining_(tasks) {}
  void Done() {
    MutexLock lock(mutex_);
    // Notified under the lock, so Wait cannot miss the last count.
    if (--remaining_ == 0) allDone_.notify_all();
  }
  void Wait() {
    MutexLock lock(mutex_);
    allDone_.wait(lock, [this]() LUMORA_REQUIRES(mutex_) { return remaining_ == 0; });
  }

 private:
  Mutex mutex_;
  CondVar allDone_;
  size_t remaining_ LUMORA_GUARDED_BY(mutex_);
};

class TaskCompletion {
 public:
  explicit TaskCompletion(Fanout& fanout) : fanout_(fanout) {}
  // The task owns this through a shared pointer, so the count drops after it runs, or whenever an
  // unrun task is destroyed.
  ~TaskCompletion() { fanout_.Done(); }
  TaskCompletion(const TaskCompletion&) = delete;
  TaskCompletion& operator=(const TaskCompletion&) = delete;

 private:
  Fanout& fanout_;
};

// Closed bounds: a tile touching the viewport only at an edge still meets it.
bool Meets(const kvist::Rect& tile, const kvist::Rect& viewport) {
  return viewport.minX <= tile.maxX && tile.minX <= viewport.maxX && viewport.minY <= tile.maxY &&
         tile.minY <= viewport.maxY;
}

}  // namespace

void Search::RunOnWorker(Held& held, const Query& query, Accumulator& accumulator) {
  // One query at a time per worker, since the driver's result is valid only until its next search.
  MutexLock lock(held.running);
  if (held.damaged) return;
  try {
    held.worker->CheckFiles();
    query(*held.worker, accumulator);
    // A success clears the streak, so the next read error is logged again.
    held.failing = false;
  } catch (const kvist::SystemIOException& e) {
    if (!std::exchange(held.failing, true)) {
      lumora::common::Log::error("Offline tile " + held.worker->FileName() +
                                 " could not be read and answers nothing this time: " + e.what());
    }
  } catch (const kvist::IOException& e) {
    // Set once and never cleared; every later query skips the tile at the check above.
    held.damaged = true;
    lumora::common::Log::error("Offline tile " + held.worker->FileName() +
                               " is damaged and answers nothing: " + e.what());
  } catch (...) {
    // Any other failure (memory, say) passes: the tile contributes what it
    // appended before it.
  }
}

const Worker* Search::AddRegion(std::unique_ptr<Worker> worker) {
  auto held = std::make_shared<Held>(std::move(worker));
  MutexLock lock(mutex_);
  Changing().push_back(held);
  return held->worker.get();
}

template <typename Matches>
void Search::RemoveFirst(Matches&& matches) {
  WorkerPtr removed;  // destroyed once the lock is let go, unless a search holds it
  MutexLock lock(mutex_);
  auto& workers = Changing();
  auto found = std::find_if(workers.begin(), workers.end(),
                            [&](const WorkerPtr& held) { return matches(*held->worker); });
  // A worker not in the list, e.g. already removed, leaves the list unchanged.
  if (found == workers.end()) return;
  removed = std::move(*found);
  workers.erase(found);
}

void Search::RemoveRegion(const std::string& name) {
  RemoveFirst([&](const Worker& worker) { return worker.Name() == name; });
}

void Search::RemoveWorker(const Worker* worker) {
  RemoveFirst([&](const Worker& held) { return &held == worker; });
}

Search::Changes::Changes(Search& registry) : registry_(registry) {
  MutexLock lock(registry_.mutex_);
  if (registry_.changing_) throw std::logic_error("Worker changes overlap");
  registry_.changing_ = registry_.workers_;
}

Search::Changes::~Changes() {
  std::vector<WorkerPtr> replaced;  // destroyed once the lock is let go
  MutexLock lock(registry_.mutex_);
  // The outgoing list moves into `replaced` and is destroyed after the lock is let go.
  replaced = std::exchange(registry_.workers_, std::move(*registry_.changing_));
  registry_.changing_.reset();
}

size_t Search::WorkerCount() const {
  MutexLock lock(mutex_);
  return workers_.size();
}

Search::Reserved Search::Reserve() {
  const uint32_t number = ++requestCounter_;
  MutexLock lock(mutex_);
  return {number, workers_};
}

template <typename Selects>
std::pair<uint32_t, std::vector<Search::WorkerPtr>> Search::Select(
    Selects&& selects, const std::optional<Reserved>& reserved) {
  // Without a reservation the request is numbered and takes the workers now.
  const Reserved taken = reserved ? *reserved : Reserve();
  std::vector<WorkerPtr> selected;
  for (const auto& worker : taken.workers_) {
    if (selects(*worker->worker)) selected.push_back(worker);
  }
  return {taken.number_, std::move(selected)};
}

Search::Result Search::DoImpl(uint32_t requestNumber, std::vector<WorkerPtr> workers,
                              const Query& query, size_t keep) {
  Result result;
  result.requestNumber = requestNumber;
  // A newer request has been numbered since: nothing runs and the items stay empty.
  if (requestCounter_.load() != requestNumber || workers.empty()) return result;

  Accumulator accumulator(kPlaceThresholdMetres, keep);
  Fanout fanout(workers.size());
  auto pool = lumora::common::Scheduler::GetThreadPool();
  for (auto& worker : workers) {
    auto completion = std::make_shared<TaskCompletion>(fanout);
    // query and accumulator live on this frame, which waits in fanout.Wait until every task has
    // counted down.
    auto task = [worker = std::move(worker), completion, &query, &accumulator]() mutable {
      RunOnWorker(*worker, query, accumulator);
      worker.reset();
      completion.reset();
    };
    try {
      pool->schedule(std::move(task));
    } catch (...) {
      // The task was never queued; its completion has counted it.
    }
  }
  fanout.Wait();
  result.items = accumulator.TakeSorted();
  return result;
}

Search::Result Search::DoSearch(const search::Search::Parameters& params, size_t keep,
                                const std::optional<Reserved>& reserved) {
  auto [number, workers] = Select([](const Worker&) { return true; }, reserved);
  return DoImpl(
      number, std::move(workers),
      [&params](Worker& worker, Accumulator& accumulator) {
        const search::SearchResult& found = worker.RunForward(params);
        // An interrupted search adds nothing.
        if (!found.interrupted) worker.AppendResults(found, accumulator);
      },
      keep);
}

Search::Result Search::FindAddresses(const search::Search::Parameters& params,
                                     const std::optional<Reserved>& reserved) {
  auto [number, workers] =
      Select([&params](const Worker& worker) { return Meets(worker.TileRect(), params.viewport); },
             reserved);
  return DoImpl(number, std::move(workers), [&params](Worker& worker, Accumulator& accumulator) {
    const search::SearchResult& found = worker.RunAddresses(params);
    if (!found.interrupted) worker.AppendResults(found, accumulator);
  });
}

Search::Result Search::DoReverse(const search::ReverseGeocoding::Parameters& params,
                                 const std::optional<Reserved>& reserved) {
  auto [number, workers] =
      Select([&params](const Worker& worker) { return worker.TileRect().Contains(params.point); },
             reserved);
  return DoImpl(number, std::move(workers), [&params](Worker& worker, Accumulator& accumulator) {
    const search::SearchContext* context = worker.GetContext();
    // A worker with no context gives no reverse hits.
    if (!context) return;
    search::ReverseGeocoding reverse(*context);
    worker.AppendResults(search::ReverseResultToSearchResult(reverse.Find(params)), accumulator);
  });
}

}  // namespace api
