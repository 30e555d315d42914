// What the sets of a sample, met in turn, hold in one grid cell's ids: the
// unit of a walk over cells nearest first, which stops where nothing
// farther can be kept instead of meeting the whole sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "lumora/offline/engine/context/id_set.hpp"
#include "lumora/offline/engine/context/search_result.hpp"

namespace search {

class CellRecords {
 public:
  // A record's value (id and typos) and its place, kNoId for none.
  using Out = std::function<void(idset::IdValue value, uint32_t place)>;

  // The records of `type` whose ids all of `joined` hold, met with the
  // places of `places` (empty for none).
  CellRecords(Type type, std::vector<std::span<const idset::IdValue>> joined,
              std::span<const idset::IdValue> places = {})
      : m_type(type), m_joined(std::move(joined)), m_places(places) {}
  virtual ~CellRecords() = default;
  CellRecords(const CellRecords&) = delete;
  CellRecords& operator=(const CellRecords&) = delete;

  // Calls out for each record in the ids [first, end), in id order; returns
  // the steps it took, in the unit of WholeSteps.
  virtual size_t operator()(uint32_t first, uint32_t end, const Out& out) = 0;

  // Whether the cell of the ids [first, end) may hold records, and how many
  // cells may: a walk that has visited every one has all the records.
  virtual bool MayHold(uint32_t /*first*/, uint32_t /*end*/) { return true; }
  virtual size_t CellsThatMayHold() { return SIZE_MAX; }

  Type GetType() const { return m_type; }
  // The shortest joined list, which holds every record's id.
  std::span<const idset::IdValue> Bound() const;
  // The steps of meeting the whole sets in turn: one per value.
  size_t WholeSteps() const;
  // No record has fewer typos: the fewest of each set add up.
  uint32_t FewestTypos() const;

 private:
  Type m_type;
  std::vector<std::span<const idset::IdValue>> m_joined;
  std::span<const idset::IdValue> m_places;
};

// The fewest typos of any value of the list.
uint32_t FewestTypos(std::span<const idset::IdValue> values);

}  // namespace search
