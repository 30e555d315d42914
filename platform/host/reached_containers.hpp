// What the binary list reader's walk keeps of each container it reached, by
// object number: open addressing, at most half full, so the memory follows
// the containers the root reaches, never the count a file's trailer
// declares. Each table mixes the numbers with a random seed of its own, so
// no file can choose numbers that pile up in one run of slots; what the
// table holds never depends on the seed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace lumora::host::property_list {

class ReachedContainers {
 public:
  // Sixteen bytes: a file at the size cap may reach millions of containers.
  struct State {
    uint32_t values = 0;
    uint32_t textBytes = 0;
    uint32_t object = 0;
    uint16_t height = 0;
    bool done = false;
    bool onPath = false;
  };

  ReachedContainers() : seed_(randomSeed()) {}

  // The state of `object`, made when it was not reached before. Valid
  // until the next call.
  State& at(uint32_t object) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    State& slot = find(object);
    if (slot.object != object + 1) {
      slot = {};
      slot.object = object + 1;
      ++used_;
    }
    return slot;
  }

  // Slots looked at so far: the table's work, which stays in proportion to
  // the calls whatever the numbers.
  uint64_t probes() const { return probes_; }

 private:
  // Slots hold the object's number plus one: 0 is free.
  State& find(uint32_t object) {
    const size_t mask = slots_.size() - 1;
    size_t at = mix(object ^ seed_) & mask;
    for (++probes_; slots_[at].object != 0 && slots_[at].object != object + 1; ++probes_)
      at = (at + 1) & mask;
    return slots_[at];
  }

  static uint64_t randomSeed() {
    std::random_device device;
    return uint64_t{device()} << 32 | device();
  }

  // Every bit of the result depends on every bit of `x`.
  static uint64_t mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCD;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53;
    return x ^ (x >> 33);
  }

  void grow() {
    std::vector<State> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const State& state : old)
      if (state.object != 0) find(state.object - 1) = state;
  }

  uint64_t seed_;
  std::vector<State> slots_;
  size_t used_ = 0;
  uint64_t probes_ = 0;
};

}  // namespace lumora::host::property_list
