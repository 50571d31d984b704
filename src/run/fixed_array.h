// Fixed-capacity arrays indexed from 1, so that formulas read like the
// engineering text they come from: A(i), M(r, c).
#pragma once

#include <array>
#include <cassert>

namespace kavir {

// A vector of N values, V(1) .. V(N).
template <class T, int N>
struct Vec {
  std::array<T, N> a{};

  T& operator()(int i) {
    assert(i >= 1 && i <= N);
    return a[static_cast<size_t>(i - 1)];
  }
  const T& operator()(int i) const {
    assert(i >= 1 && i <= N);
    return a[static_cast<size_t>(i - 1)];
  }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  static constexpr int capacity = N;
};

// A matrix of R rows and C columns stored by columns with the fixed leading
// dimension R: element (r, c) is the ((c-1) R + r)-th value.
template <class T, int R, int C>
struct Mat {
  std::array<T, static_cast<size_t>(R) * C> a{};

  T& operator()(int r, int c) {
    assert(r >= 1 && r <= R && c >= 1 && c <= C);
    return a[static_cast<size_t>(c - 1) * R + static_cast<size_t>(r - 1)];
  }
  const T& operator()(int r, int c) const {
    assert(r >= 1 && r <= R && c >= 1 && c <= C);
    return a[static_cast<size_t>(c - 1) * R + static_cast<size_t>(r - 1)];
  }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  static constexpr int rows = R;
  static constexpr int cols = C;
};

}  // namespace kavir
