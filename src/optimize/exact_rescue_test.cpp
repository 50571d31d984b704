// The exact-arithmetic solve and the description of a missed bound.
#include "optimize/exact_rescue.h"

#include <glpk.h>
#include <gtest/gtest.h>

#include <string>

#include "optimize/lp_check.h"

namespace kavir {
namespace {

// max x1 + x2 subject to 3 x1 + x2 <= 1 and x1 + 3 x2 <= hi: the optimum
// (1/4, 1/4) for hi = 1 is not a binary fraction; no feasible point when the
// second row must be at least 2 but x <= 0.1.
glp_prob* tiny(bool infeasible) {
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MAX);
  glp_add_rows(lp, 2);
  glp_add_cols(lp, 2);
  glp_set_row_bnds(lp, 1, GLP_UP, 0.0, 1.0);
  glp_set_row_bnds(lp, 2, infeasible ? GLP_LO : GLP_UP, infeasible ? 2.0 : 0.0, 1.0);
  for (int q = 1; q <= 2; ++q) {
    glp_set_col_bnds(lp, q, GLP_DB, 0.0, infeasible ? 0.1 : 10.0);
    glp_set_obj_coef(lp, q, 1.0);
  }
  const int ia[] = {0, 1, 1, 2, 2}, ja[] = {0, 1, 2, 1, 2};
  const double ar[] = {0, 3, 1, 1, 3};
  glp_load_matrix(lp, 4, ia, ja, ar);
  return lp;
}

TEST(ExactRescue, OptimumAndInfeasibilityWithoutTolerance) {
  glp_term_out(GLP_OFF);
  long iterations = 0;
  std::string why;
  glp_prob* lp = tiny(false);
  ASSERT_EQ(exact_solve(lp, kExactTimeLimitMs, iterations, &why), ExactRun::kOptimal);
  EXPECT_DOUBLE_EQ(glp_get_col_prim(lp, 1), 0.25);
  EXPECT_DOUBLE_EQ(glp_get_col_prim(lp, 2), 0.25);
  EXPECT_GT(iterations, 0);
  glp_delete_prob(lp);

  lp = tiny(true);
  EXPECT_EQ(exact_solve(lp, kExactTimeLimitMs, iterations, &why), ExactRun::kInfeasible);
  glp_delete_prob(lp);
}

TEST(LpCheck, TheWorstMissedBoundIsNamed) {
  BoundVec BL, BU;
  ColVec x;
  RowVec act, scale;
  BL(1) = 0, BU(1) = 1, x(1) = 1 + 1e-7;  // within the tolerance
  BL(2) = 0, BU(2) = 1, x(2) = 0.5;
  BL(3) = 0, BU(3) = 130, act(1) = -2e-4, scale(1) = 1.3e-3;  // 1.5 tolerances out
  BL(4) = -1, BU(4) = 1, act(2) = 0.0;
  Shortfall s = worst_shortfall(2, 2, BL, BU, x, act, scale);
  EXPECT_EQ(describe(s), "row 1: activity -0.0002 outside [0, 130]");
  act(1) = 0.0;
  x(2) = -0.25;
  s = worst_shortfall(2, 2, BL, BU, x, act, scale);
  EXPECT_EQ(describe(s), "variable 2: value -0.25 outside [0, 1]");
  x(2) = 0.5;
  EXPECT_EQ(worst_shortfall(2, 2, BL, BU, x, act, scale).index, 0);
}

}  // namespace
}  // namespace kavir
