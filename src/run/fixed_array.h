// Fixed-capacity arrays indexed from 1, so that formulas read like the
// engineering text they come from: A(i), M(r, c).
//
// With KAVIR_CHECK_INDEX defined (every build but the release build; see
// CMakeLists.txt) every index is checked: one out of range prints the index
// and the capacity on stderr and aborts. The sanitizers cannot take this over:
// the arrays of the model store lie side by side in one struct, so an index
// one past the end of one array silently hits the next.
#pragma once

#include <array>
#include <cstddef>
#ifdef KAVIR_CHECK_INDEX
#include <cstdio>
#include <cstdlib>
#endif

namespace kavir {

#ifdef KAVIR_CHECK_INDEX
// The fault paths, kept out of line so that a check costs one compare and a
// branch that is never taken.
[[noreturn, gnu::cold, gnu::noinline]] inline void vec_index_fault(int i, int n) {
  std::fprintf(stderr, "kavir: index %d out of range 1..%d\n", i, n);
  std::abort();
}
[[noreturn, gnu::cold, gnu::noinline]] inline void mat_index_fault(int r, int c, int rows,
                                                                   int cols) {
  std::fprintf(stderr, "kavir: index (%d, %d) out of range (1..%d, 1..%d)\n", r, c, rows, cols);
  std::abort();
}
#endif

// A vector of N values, V(1) .. V(N).
template <class T, int N>
struct Vec {
  std::array<T, N> a{};

  T& operator()(int i) { return a[offset(i)]; }
  const T& operator()(int i) const { return a[offset(i)]; }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  static constexpr int capacity = N;

 private:
  static size_t offset(int i) {
#ifdef KAVIR_CHECK_INDEX
    if (i < 1 || i > N) [[unlikely]]
      vec_index_fault(i, N);
#endif
    return static_cast<size_t>(i - 1);
  }
};

// A matrix of R rows and C columns stored by columns with the fixed leading
// dimension R: element (r, c) is the ((c-1) R + r)-th value.
template <class T, int R, int C>
struct Mat {
  std::array<T, static_cast<size_t>(R) * C> a{};

  T& operator()(int r, int c) { return a[offset(r, c)]; }
  const T& operator()(int r, int c) const { return a[offset(r, c)]; }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  static constexpr int rows = R;
  static constexpr int cols = C;

 private:
  static size_t offset(int r, int c) {
#ifdef KAVIR_CHECK_INDEX
    if (r < 1 || r > R || c < 1 || c > C) [[unlikely]]
      mat_index_fault(r, c, R, C);
#endif
    return static_cast<size_t>(c - 1) * R + static_cast<size_t>(r - 1);
  }
};

}  // namespace kavir
