// Unit scaling of the LP: the reference values, the row factors, and that a
// problem solves to the same answer in any units.
#include "optimize/lp_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "optimize/glpk_solver.h"

namespace kavir {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(LpScaling, ReferenceValuesFromBoundsAndSolutions) {
  struct Case {
    double lo, hi, ref;
  };
  const Case cases[] = {
      {1e-5, 1.0, std::sqrt(1e-5)},  // an own moment: geometric mean
      {4.0, 9.0, 6.0},
      {-9.0, -4.0, 6.0},
      {0.0, 5.0, 5.0},  // a zero bound has no magnitude
      {-1.0, 4.0, 4.0},
      {-kInf, 3.0, 3.0},
      {2.0, kInf, 2.0},
      {0.0, 0.0, 1.0},  // nothing to go by
      {-kInf, kInf, 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(bound_reference(c.lo, c.hi), c.ref) << c.lo << " " << c.hi;

  EXPECT_DOUBLE_EQ(solution_reference(0.25, 1e-5, 1.0), 0.25);
  EXPECT_DOUBLE_EQ(solution_reference(-0.25, -1.0, 1.0), 0.25);
  // A variable at 0 keeps a scale; a NaN falls back on the bounds.
  EXPECT_DOUBLE_EQ(solution_reference(0.0, 4.0, 9.0), kSolutionFloor * 6.0);
  EXPECT_DOUBLE_EQ(solution_reference(NAN, 4.0, 9.0), 6.0);
}

TEST(LpScaling, RowFactorsMakeTheLargestTermOne) {
  // Two columns, three rows; row 2 is left out of the solver's problem and
  // row 3 has no coefficient.
  const std::vector<int> col_start = {0, 1, 3, 4};
  const std::vector<int> row_index = {0, 1, 2, 1};
  const std::vector<double> value = {0.0, 2.0, 5.0, -8.0};
  RowFolding f;
  f.kept_row = {0, 1, 0, 2};
  f.kept = 2;
  const std::vector<double> ref = {0.0, 10.0, 0.5};
  const std::vector<double> r = row_factors(2, col_start, row_index, value, f, ref);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_DOUBLE_EQ(r[1], 1.0 / 20.0);  // max(|2 x 10|, |-8 x 0.5|)
  EXPECT_DOUBLE_EQ(r[2], 1.0);         // no terms: unscaled
}

// min c'x subject to lo <= x1 + x2 + x3 <= hi, 0 <= xq <= u(q), with the
// masses of the first column and the moments of the other two in their
// own units (factors m and j).
LpOutcome solve_in_units(double m, double j, ColVec& x) {
  auto A = std::make_unique<LpMatrix>();
  ColVec c;
  BoundVec BL, BU;
  RowVec act;
  // Row 1: m1 + m2-equivalent moments (a weighted sum); row 2: 3 J2 - J3 >= 0.
  (*A)(1, 1) = 1.0 / m;
  (*A)(1, 2) = 1e4 / j;
  (*A)(1, 3) = 1e4 / j;
  (*A)(2, 2) = 3.0;
  (*A)(2, 3) = -1.0;
  c(1) = 1.0 / m;
  c(2) = 100.0 / j;
  c(3) = 100.0 / j;
  BL(1) = 0.01 * m, BU(1) = m;
  BL(2) = BL(3) = 1e-5 * j;
  BU(2) = BU(3) = j;
  BL(4) = 1.0, BU(4) = 1.0 + 1e-9;
  BL(5) = 0.0, BU(5) = kInf;
  GlpkSolver s;
  s.load(3, 2, *A, c);
  const LpOutcome out = s.solve(BL, BU, x, act);
  EXPECT_EQ(s.stats().rescues, 0) << m << " " << j;
  return out;
}

TEST(LpScaling, TheSameProblemInAnyUnitsHasTheSameAnswer) {
  ColVec ref;
  ASSERT_EQ(solve_in_units(1.0, 1.0, ref), LpOutcome::kOptimal);
  for (double m : {1e-3, 1e3})
    for (double j : {1e-6, 1.0, 1e6}) {
      ColVec x;
      ASSERT_EQ(solve_in_units(m, j, x), LpOutcome::kOptimal) << m << " " << j;
      EXPECT_NEAR(x(1) / m, ref(1), 1e-9 * std::abs(ref(1))) << m << " " << j;
      EXPECT_NEAR(x(2) / j, ref(2), 1e-9 * std::abs(ref(2)) + 1e-15) << m << " " << j;
      EXPECT_NEAR(x(3) / j, ref(3), 1e-9 * std::abs(ref(3)) + 1e-15) << m << " " << j;
    }
}

}  // namespace
}  // namespace kavir
