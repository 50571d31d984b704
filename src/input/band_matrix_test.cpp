#include "input/band_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kavir {
namespace {

// The packed band storage of the dense symmetric matrix A (row-major n x n).
std::vector<double> pack(const std::vector<double>& A, int n, int b) {
  std::vector<double> s;
  for (int r = 0; r < n; ++r)
    for (int c = r; c < std::min(n, r + b); ++c) s.push_back(A[static_cast<size_t>(r * n + c)]);
  return s;
}

TEST(Bmave, SmallCases) {
  struct Case {
    int n, b;
    std::vector<double> storage, x, y;
  };
  const Case cases[] = {
      // b = n = 2: S = [[4, 1], [1, 3]].
      {2, 2, {4, 1, 3}, {1, 2}, {6, 7}},
      // b = 1: the diagonal alone.
      {3, 1, {2, 3, 4}, {1, -1, 0.5}, {2, -3, 2}},
      // b = 2, n = 3: storage S11 S12 S22 S23 S33, row 3 shortened to one value.
      {3, 2, {1, 2, 3, 4, 5}, {1, 1, 1}, {3, 9, 9}},
      // n = 1.
      {1, 1, {7}, {2}, {14}},
  };
  for (const Case& c : cases) {
    std::vector<double> y(static_cast<size_t>(c.n), -1.0);
    BMAVE(c.storage, c.x, y, c.n, c.b);
    EXPECT_EQ(y, c.y) << "n " << c.n << " b " << c.b;
  }
  std::vector<double> w(2), r(1);
  VTCV(std::vector<double>{1, 2}, w, r, std::vector<double>{4, 1, 3}, 2, 2, 1);
  EXPECT_EQ(r[0], 20.0);
}

// Every order and band width up to 12 against the dense product summed in the
// same order (increasing column), which must agree to the last bit.
TEST(Bmave, AgreesWithTheDenseProductForEveryBandWidth) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (int n = 1; n <= 12; ++n)
    for (int b = 1; b <= n; ++b) {
      std::vector<double> A(static_cast<size_t>(n * n), 0.0), x(static_cast<size_t>(n));
      for (int r = 0; r < n; ++r)
        for (int c = r; c < std::min(n, r + b); ++c)
          A[static_cast<size_t>(r * n + c)] = A[static_cast<size_t>(c * n + r)] = u(rng);
      for (double& v : x) v = u(rng);
      const std::vector<double> s = pack(A, n, b);
      ASSERT_EQ(static_cast<int>(s.size()), n * b - b * (b - 1) / 2);
      std::vector<double> y(static_cast<size_t>(n)), want(static_cast<size_t>(n), 0.0);
      BMAVE(s, x, y, n, b);
      for (int i = 0; i < n; ++i)
        for (int j = std::max(0, i - b + 1); j <= std::min(n - 1, i + b - 1); ++j)
          want[static_cast<size_t>(i)] +=
              A[static_cast<size_t>(i * n + j)] * x[static_cast<size_t>(j)];
      EXPECT_EQ(y, want) << "n " << n << " b " << b;
    }
}

TEST(Vtcv, FormsOfSeveralVectorsAndNone) {
  // S = [[2, 1, 0], [1, 2, 1], [0, 1, 2]] with b = 2.
  const std::vector<double> s = {2, 1, 2, 1, 2};
  const std::vector<double> v = {1, 0, 0, 0, 0, 0, 1, 1, 1};  // e1, zero, (1,1,1)
  std::vector<double> work(3), results = {-1, -1, -1, -1};
  VTCV(v, work, results, s, 3, 2, 3);
  EXPECT_EQ(results, (std::vector<double>{2, 0, 10, -1}));
  // m = 0: nothing computed, the results untouched.
  VTCV(v, work, results, s, 3, 2, 0);
  EXPECT_EQ(results, (std::vector<double>{2, 0, 10, -1}));
}

// With the index checks on, arguments too short for the order, band width
// or count abort with a message instead of reading or writing past them.
TEST(BandMatrixDeathTest, ArgumentsTooShortAbort) {
#ifndef KAVIR_CHECK_INDEX
  GTEST_SKIP() << "index checks are off in this build";
#endif
  const std::vector<double> S(6, 1.0);  // n 3, b 2: 3*2 - 1 = 5 values needed
  std::vector<double> x(3, 1.0), y(3), results(2);
  EXPECT_DEATH(BMAVE(std::span(S).first(4), x, y, 3, 2), "BMAVE: 4 values in the matrix, 5 needed");
  EXPECT_DEATH(BMAVE(S, std::span(x).first(2), y, 3, 2), "BMAVE: 2 values in x, 3 needed");
  EXPECT_DEATH(BMAVE(S, x, std::span(y).first(2), 3, 2), "BMAVE: 2 values in y, 3 needed");
  EXPECT_DEATH(BMAVE(S, x, y, 3, 0), "band width 0 out of range 1..3");
  EXPECT_DEATH(BMAVE(S, x, y, 3, 4), "band width 4 out of range 1..3");
  EXPECT_DEATH(VTCV(x, y, results, S, 3, 2, 2), "VTCV: 3 values in the vectors, 6 needed");
  EXPECT_DEATH(VTCV(x, y, std::span(results).first(0), S, 3, 2, 1),
               "VTCV: 0 values in the results, 1 needed");
  // Exactly long enough passes.
  BMAVE(std::span(S).first(5), x, y, 3, 2);
  VTCV(x, y, std::span(results).first(1), S, 3, 2, 1);
}

}  // namespace
}  // namespace kavir
