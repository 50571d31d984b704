#include "input/band_matrix.h"

#include <algorithm>
#ifdef KAVIR_CHECK_INDEX
#include <cstdio>
#include <cstdlib>
#endif

namespace kavir {

namespace {

// The arguments are checked where the index checks of the fixed-capacity
// arrays are on (every build but the release build): an argument too short
// for the order, band width or count given prints what was wanted and aborts,
// as an index out of range does.
void check_size([[maybe_unused]] const char* routine, [[maybe_unused]] const char* what,
                [[maybe_unused]] size_t have, [[maybe_unused]] long long need) {
#ifdef KAVIR_CHECK_INDEX
  if (need > 0 && static_cast<long long>(have) < need) [[unlikely]] {
    std::fprintf(stderr, "kavir: %s: %zu values in %s, %lld needed\n", routine, have, what, need);
    std::abort();
  }
#endif
}

void check_band([[maybe_unused]] int n, [[maybe_unused]] int b) {
#ifdef KAVIR_CHECK_INDEX
  if (n > 0 && (b < 1 || b > n)) [[unlikely]] {
    std::fprintf(stderr, "kavir: BMAVE: band width %d out of range 1..%d\n", b, n);
    std::abort();
  }
#endif
}

}  // namespace

void BMAVE(std::span<const double> matrix, std::span<const double> x, std::span<double> y, int n,
           int b) {
  // 1-based views of the arguments.
  auto S = [&](int p) { return matrix[static_cast<size_t>(p - 1)]; };
  auto X = [&](int j) { return x[static_cast<size_t>(j - 1)]; };
  auto Y = [&](int i) -> double& { return y[static_cast<size_t>(i - 1)]; };
  check_band(n, b);
  if (n > 0) {
    check_size("BMAVE", "the matrix", matrix.size(), 1LL * n * b - 1LL * b * (b - 1) / 2);
    check_size("BMAVE", "x", x.size(), n);
    check_size("BMAVE", "y", y.size(), n);
  }

  for (int i = 1; i <= n; ++i) {
    const int jlo = std::max(1, i - b + 1);
    const int jhi = std::min(n, i + b - 1);
    // Element of S(jlo, i): row 1 when i <= b, else the last element of the
    // full row jlo = i-b+1.
    int p = i <= b ? i : (i - b + 1) * b;
    double sum = 0.0;
    int j = jlo;
    // Left of the diagonal: S(i, j) = S(j, i) lies in row j. From row j the
    // next one, S(j+1, i), is the length of row j less one further on: b-1
    // for a full row, one less for each of the shortened rows n-b+2 .. n.
    int d = b - 1;
    while (j < i) {
      sum += S(p) * X(j);
      if (j >= n - b + 2) --d;
      p += d;
      ++j;
    }
    // From the diagonal on, row i itself: S(i, i), S(i, i+1), ...
    while (j <= jhi) {
      sum += S(p) * X(j);
      ++p;
      ++j;
    }
    Y(i) = sum;
  }
}

void VTCV(std::span<const double> vectors, std::span<double> work, std::span<double> results,
          std::span<const double> matrix, int n, int b, int m) {
  // An order below 1 has no components: every form is the empty sum, 0.
  const size_t len = n > 0 ? static_cast<size_t>(n) : 0;
  if (m > 0) {
    check_size("VTCV", "the vectors", vectors.size(), 1LL * m * static_cast<long long>(len));
    check_size("VTCV", "the results", results.size(), m);
  }
  for (int i = 1; i <= m; ++i) {
    const auto v = vectors.subspan(static_cast<size_t>(i - 1) * len, len);
    BMAVE(matrix, v, work, n, b);
    double sum = 0.0;
    for (size_t j = 0; j < len; ++j) sum += v[j] * work[j];
    results[static_cast<size_t>(i - 1)] = sum;
  }
}

}  // namespace kavir
