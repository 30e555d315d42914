// A vector with N elements in place that moves to the heap past N and stays there.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvist::util {

// m_size is the element count while in place; kHeap (N + 1) marks that m_dynamic holds the
// elements instead. Once on the heap, the vector never returns in place, even after clear() or
// shrinking. T must be default-constructible, since m_static holds N elements from the start.
template <class T, size_t N>
class buffer_vector {
 public:
  buffer_vector() = default;

  size_t size() const { return OnHeap() ? m_dynamic.size() : m_size; }
  bool empty() const { return size() == 0; }
  bool OnHeap() const { return m_size == kHeap; }
  T* data() { return OnHeap() ? m_dynamic.data() : m_static; }
  const T* data() const { return OnHeap() ? m_dynamic.data() : m_static; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& back() { return data()[size() - 1]; }

  // Resizing to more than N moves the elements to the heap first, whatever fill is given.
  void resize(size_t count, const T& fill = T()) { Resize(count, &fill); }
  // New elements in place keep whatever they held.
  void resize_no_init(size_t count) { Resize(count, nullptr); }

  void reserve(size_t count) {
    if (OnHeap()) {
      m_dynamic.reserve(count);
    } else if (count > N) {
      MoveToHeap(count);
    }
  }

  void clear() {
    if (OnHeap()) {
      m_dynamic.clear();
    } else {
      m_size = 0;
    }
  }

  void push_back(const T& value) {
    // Adding the (N + 1)-th element moves the N in-place elements to the heap with capacity N + 1.
    if (!OnHeap() && m_size == N) MoveToHeap(N + 1);
    if (OnHeap()) {
      m_dynamic.push_back(value);
    } else {
      m_static[m_size++] = value;
    }
  }

  template <class It>
  void append(It first, It last) {
    for (; first != last; ++first)
      push_back(*first);
  }

  void pop_back() {
    if (OnHeap()) {
      m_dynamic.pop_back();
    } else {
      --m_size;
    }
  }

 private:
  static constexpr size_t kHeap = N + 1;

  void MoveToHeap(size_t capacity) {
    m_dynamic.reserve(capacity);
    // The in-place elements are copied, not moved, and m_static keeps its old contents.
    m_dynamic.assign(m_static, m_static + m_size);
    m_size = kHeap;
  }

  void Resize(size_t count, const T* fill) {
    // With N = 4, size 3 and resize_no_init(6), the three elements move to the heap and
    // std::vector::resize value-initializes the other three, so elements are left uninitialized
    // only in place.
    if (!OnHeap() && count > N) MoveToHeap(count);
    if (OnHeap()) {
      if (fill) {
        m_dynamic.resize(count, *fill);
      } else {
        m_dynamic.resize(count);
      }
      return;
    }
    // In place, shrinking only lowers m_size, and growing without fill leaves old contents in the
    // new slots.
    if (fill && count > m_size) std::fill(m_static + m_size, m_static + count, *fill);
    m_size = count;
  }

  T m_static[N];
  size_t m_size = 0;
  std::vector<T> m_dynamic;
};

}  // namespace kvist::util
