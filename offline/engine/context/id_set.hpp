// Candidate ids with their typo counts: the packed value, lists of them with
// a sorted flag, their normalization, and the merge-join that intersects two lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace idset {

// An object id times 8 plus its error count (0 to 7) in the low 3 bits.
using IdValue = uint32_t;

inline constexpr uint32_t kMaxErrors = 7;
// The largest id a value holds; ids read from a tile are checked against it
// before they are packed.
inline constexpr uint32_t kMaxId = UINT32_MAX >> 3;

inline IdValue MakeIdValue(uint32_t id, uint32_t errors) {
  return (id << 3) | std::min(errors, kMaxErrors);
}
inline uint32_t IdOf(IdValue v) {
  return v >> 3;
}
inline uint32_t ErrorsOf(IdValue v) {
  return v & 7;
}

// Values with a flag that says they are ascending with one value per id
// (meaningful for id values; other element types keep it as the output order flag).
template <class T>
struct SortedList {
  std::vector<T> values;
  bool sorted = true;

  bool empty() const { return values.empty(); }
  size_t size() const { return values.size(); }
};

using VectorWithErrors = SortedList<IdValue>;

namespace impl {

// Sorts by the whole value and keeps the first value of each id, in time
// linear in the number of values: the sets of short prefixes hold a large
// part of a region's ids, gathered leaf by leaf.
void SortUnique(std::vector<IdValue>& values);

}  // namespace impl

// Sorts by the whole value and keeps the first value of each id (its fewest
// errors). The list lets go of the room its duplicates took: loaded sets are
// cached by the bytes they hold.
inline void Normalize(VectorWithErrors& list) {
  if (list.sorted) return;
  impl::SortUnique(list.values);
  if (list.values.capacity() - list.values.size() > list.values.size() / 8)
    list.values.shrink_to_fit();
  list.sorted = true;
}

struct LessIdValue {
  bool operator()(IdValue a, IdValue b) const { return IdOf(a) < IdOf(b); }
};
// Orders values against bare ids, for searching a list for an id.
struct IdBelow {
  bool operator()(IdValue v, uint32_t id) const { return IdOf(v) < id; }
};
struct EqualIdValue {
  bool operator()(IdValue a, IdValue b) const { return (a ^ b) <= 7; }
};
// a's id with the error counts added, capped at 7.
struct CombineIdValue {
  IdValue operator()(IdValue a, IdValue b) const {
    return MakeIdValue(IdOf(a), ErrorsOf(a) + ErrorsOf(b));
  }
};

namespace impl {

// Appends every value handed to it and clears the list's sorted flag.
template <class T>
struct Vectored {
  SortedList<T>& out;
  void operator()(const T& value) const {
    out.values.push_back(value);
    out.sorted = false;
  }
};

}  // namespace impl

// The first position at or after `from` whose element is not less than
// `target`: steps doubling in size, then a binary search in the last one.
template <class T, class U, class Less>
size_t Gallop(std::span<const T> list, size_t from, const U& target, Less less) {
  size_t step = 1;
  size_t hi = from;
  while (hi < list.size() && less(list[hi], target)) {
    from = hi + 1;
    hi += step;
    step *= 2;
  }
  hi = std::min(hi, list.size());
  return std::lower_bound(list.begin() + static_cast<std::ptrdiff_t>(from),
                          list.begin() + static_cast<std::ptrdiff_t>(hi), target,
                          [&](const T& x, const U& y) { return less(x, y); }) -
         list.begin();
}

// Merge-joins two lists ordered by `less` (which compares elements of either
// list with each other): after a binary-search skip to the first shared id,
// every element of a whose id b also holds is combined with b's and output.
// When one list is much longer, or moves alone for a stretch, it is crossed
// by galloping rather than step by step.
template <class A, class B, class Less, class Equal, class Combine, class Out>
void ForEachIntersectionEx(std::span<const A> a, std::span<const B> b, Less less, Equal equal,
                           Combine combine, Out&& out) {
  if (a.empty() || b.empty()) return;
  size_t i = 0;
  size_t j = 0;
  if (!less(a[0], b[0])) {
    j = std::lower_bound(b.begin(), b.end(), a[0],
                         [&](const B& x, const A& y) { return less(x, y); }) -
        b.begin();
  } else {
    i = std::lower_bound(a.begin(), a.end(), b[0],
                         [&](const A& x, const B& y) { return less(x, y); }) -
        a.begin();
  }
  constexpr size_t kGallopRatio = 8;
  const bool gallopA = a.size() > kGallopRatio * b.size();
  const bool gallopB = b.size() > kGallopRatio * a.size();
  // Ids of one list often lie in stretches the other skips (the points of a
  // postcode against those of a street): a list that moves alone for a few
  // steps gallops over the rest of its stretch.
  constexpr uint32_t kStepsBeforeGallop = 8;
  uint32_t aAlone = 0;
  uint32_t bAlone = 0;
  while (i < a.size() && j < b.size()) {
    if (less(a[i], b[j])) {
      i = gallopA || ++aAlone > kStepsBeforeGallop ? Gallop(a, i + 1, b[j], less) : i + 1;
      bAlone = 0;
    } else if (less(b[j], a[i])) {
      j = gallopB || ++bAlone > kStepsBeforeGallop ? Gallop(b, j + 1, a[i], less) : j + 1;
      aAlone = 0;
    } else {
      if (equal(a[i], b[j])) out(combine(a[i], b[j]));
      ++i;
      aAlone = bAlone = 0;
    }
  }
}

namespace impl {

// Whether a normalized list holds every id of its range: then the value of an
// id sits at its distance from the first.
inline bool IsRun(std::span<const IdValue> list) {
  return !list.empty() && IdOf(list.back()) - IdOf(list.front()) == list.size() - 1;
}

// The join with a list that holds every id of its range: each value of the
// other list looks its partner up by position.
template <class Out>
void JoinWithRun(std::span<const IdValue> run, std::span<const IdValue> other, Out&& out) {
  const uint32_t first = IdOf(run.front());
  for (const IdValue v : other) {
    if (IdOf(v) < first) continue;
    if (IdOf(v) - first >= run.size()) break;
    out(CombineIdValue()(run[IdOf(v) - first], v));
  }
}

}  // namespace impl

// The join of two normalized id-value lists, error counts added. A list that
// holds every id of its range (a prefix every postcode of a town shares) is
// not walked: the other list's ids find their partners in it by position.
inline void ForEachIntersectionEx(const VectorWithErrors& a, const VectorWithErrors& b,
                                  VectorWithErrors& out) {
  const std::span<const IdValue> as(a.values), bs(b.values);
  if (as.empty() || bs.empty()) return;
  if (as.size() > bs.size() && impl::IsRun(as))
    return impl::JoinWithRun(as, bs, impl::Vectored<IdValue>{out});
  if (bs.size() > as.size() && impl::IsRun(bs))
    return impl::JoinWithRun(bs, as, impl::Vectored<IdValue>{out});
  ForEachIntersectionEx(as, bs, LessIdValue(), EqualIdValue(), CombineIdValue(),
                        impl::Vectored<IdValue>{out});
}

}  // namespace idset
