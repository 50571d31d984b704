// The GLPK adapter on small problems with known answers.
#include "optimize/glpk_solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace kavir {
namespace {

// Two variables, one row: min c'x, 0 <= x <= 10, lo <= x1 + x2 <= hi.
struct Tiny {
  std::unique_ptr<LpMatrix> A = std::make_unique<LpMatrix>();
  ColVec c, x;
  RowVec act;
  BoundVec BL, BU;
  Tiny() {
    (*A)(1, 1) = 1;
    (*A)(1, 2) = 1;
    c(1) = 1;
    c(2) = 2;
    for (int q = 1; q <= 2; ++q) BL(q) = 0, BU(q) = 10;
  }
  void row(double lo, double hi) {
    BL(3) = lo;
    BU(3) = hi;
  }
};

TEST(GlpkSolver, OptimalInfeasibleAndWarmStartedResolves) {
  Tiny t;
  GlpkSolver s;
  s.load(2, 1, *t.A, t.c);
  t.row(3, 5);
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kOptimal);
  EXPECT_NEAR(t.x(1), 3, 1e-12);
  EXPECT_NEAR(t.x(2), 0, 1e-12);
  EXPECT_NEAR(t.act(1), 3, 1e-12);
  // Bounds change, the basis stays: x1 alone cannot reach 12.
  t.row(12, 15);
  ASSERT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kOptimal);
  EXPECT_NEAR(t.x(1), 10, 1e-12);
  EXPECT_NEAR(t.x(2), 2, 1e-12);
  t.row(25, 30);
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kInfeasible);
  // Free and one-sided rows, a fixed variable.
  t.row(-std::numeric_limits<double>::infinity(), 4);
  t.BL(2) = t.BU(2) = 1;
  ASSERT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kOptimal);
  EXPECT_NEAR(t.x(2), 1, 1e-12);
  EXPECT_NEAR(t.x(1), 0, 1e-12);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(s.stats().failures, 0);
  EXPECT_EQ(s.stats().rescues, 0);
}

TEST(GlpkSolver, CrossedBoundsAreInfeasibleAndNaNsFailWithoutReachingGlpk) {
  Tiny t;
  GlpkSolver s;
  s.load(2, 1, *t.A, t.c);
  t.row(5, 4);
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kInfeasible);
  t.row(3, 5);
  t.BU(1) = std::nan("");
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kFailure);
  t.BU(1) = 10;
  t.BL(2) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kFailure);
  t.BL(2) = 0;
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kOptimal);
  // A matrix with a NaN makes every solve fail.
  (*t.A)(1, 2) = std::nan("");
  s.load(2, 1, *t.A, t.c);
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kFailure);
}

TEST(GlpkSolver, LeastInfeasiblePointMinimisesTheSumOfSlacks) {
  // Rows: x1 + x2 in [25, 30] (needs 5 more than the bounds allow) and
  // x1 - x2 in [1, 2]. Best: x = (10, 10), infeasibility 5 in row 1 and 1
  // in row 2: sum 6; no other point does better.
  Tiny t;
  (*t.A)(2, 1) = 1;
  (*t.A)(2, 2) = -1;
  GlpkSolver s;
  s.load(2, 2, *t.A, t.c);
  t.BL(3) = 25, t.BU(3) = 30;
  t.BL(4) = 1, t.BU(4) = 2;
  ASSERT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kInfeasible);
  ASSERT_TRUE(s.least_infeasible(t.BL, t.BU, t.x, t.act));
  const double sum =
      std::max(0.0, 25 - t.act(1)) + std::max(0.0, 1 - t.act(2)) + std::max(0.0, t.act(2) - 2);
  EXPECT_NEAR(sum, 6 - 1e-9, 1e-6);
  EXPECT_LE(t.x(1), 10 + 1e-9);
  EXPECT_LE(t.x(2), 10 + 1e-9);
  EXPECT_NEAR(t.act(1), t.x(1) + t.x(2), 1e-12);

  // Crossed bounds of a row and of a variable: relaxed the same way. Row 1
  // in [8, 6] costs at least 2; x1 in [4, 3] at least 1.
  t.BL(3) = 8, t.BU(3) = 6;
  t.BL(4) = -100, t.BU(4) = 100;
  t.BL(1) = 4, t.BU(1) = 3;
  ASSERT_TRUE(s.least_infeasible(t.BL, t.BU, t.x, t.act));
  const double cost = std::max(0.0, t.act(1) - 6) + std::max(0.0, 8 - t.act(1)) +
                      std::max(0.0, t.x(1) - 3) + std::max(0.0, 4 - t.x(1));
  EXPECT_NEAR(cost, 3, 1e-9);
}

TEST(GlpkSolver, RowsWithOneOrNoCoefficientBoundTheColumnAndReportTheirActivity) {
  // Row 1: x1 + x2 in [lo, hi]; row 2: -2 x2 in [-8, -6], that is x2 in
  // [3, 4]; row 3: no coefficient.
  Tiny t;
  (*t.A)(2, 2) = -2;
  GlpkSolver s;
  s.load(2, 3, *t.A, t.c);
  t.BL(3) = 1, t.BU(3) = 20;
  t.BL(4) = -8, t.BU(4) = -6;
  t.BL(5) = -1, t.BU(5) = 1;
  // min x1 + 2 x2: x2 at its folded lower bound 3, x1 at 0.
  ASSERT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kOptimal);
  EXPECT_NEAR(t.x(1), 0, 1e-12);
  EXPECT_NEAR(t.x(2), 3, 1e-12);
  EXPECT_NEAR(t.act(1), 3, 1e-12);
  EXPECT_NEAR(t.act(2), -6, 1e-12);
  EXPECT_EQ(t.act(3), 0.0);
  // Row 1 needs x1 >= 15 - 4 = 11 > 10 with x2 at most 4: infeasible.
  t.BL(3) = 15;
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kInfeasible);
  // The folded band and x2's own bounds leave no value.
  t.BL(3) = 1;
  t.BU(2) = 2;
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kInfeasible);
  t.BU(2) = 10;
  // A free folded row, and a band of the empty row that excludes 0.
  t.BL(4) = -std::numeric_limits<double>::infinity();
  t.BU(4) = std::numeric_limits<double>::infinity();
  ASSERT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kOptimal);
  EXPECT_NEAR(t.x(2), 0, 1e-12);
  EXPECT_NEAR(t.act(1), 1, 1e-12);
  t.BL(5) = 0.5;
  EXPECT_EQ(s.solve(t.BL, t.BU, t.x, t.act), LpOutcome::kInfeasible);
  EXPECT_EQ(s.stats().failures, 0);
}

}  // namespace
}  // namespace kavir
