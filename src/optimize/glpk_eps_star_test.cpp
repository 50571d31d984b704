// eps* by the GLPK adapter on small LPs whose eps* is worked out by hand,
// through each of its paths: the step search from the first solve's basis,
// its end on a proof at eps_feasible itself, the problem over (x, eps) from
// the first solve's vertex and from the standard basis; and the folded
// bounds' crossing tolerance from both sides.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "optimize/glpk_solver.h"
#include "optimize/limits.h"

namespace kavir {
namespace {

// Two variables 0 <= x1, x2 <= 10 and up to three rows, each bound
// max(floor, lo0 + lo1 eps) .. hi0 + hi1 eps:
//   row 1   x1 + x2 >= 25 - s eps        (two columns: kept in GLPK's problem)
//   row 2   -2 x1 within [-8, -2]        (one column: folded, x1 within [1, 4])
//   row 3   3 x2 >= max(3, 36 - t eps)   (one column; its floor folded, x2 >= 1)
struct EpsLp {
  int nclin = 0;
  std::unique_ptr<LpMatrix> A = std::make_unique<LpMatrix>();
  std::unique_ptr<EpsBounds> B = std::make_unique<EpsBounds>();
  ColVec c;
  EpsLp() {
    for (int k = 1; k <= 5; ++k) {
      B->lo0(k) = kNoLower;
      B->hi0(k) = kNoUpper;
      B->floor(k) = kNoLower;
    }
    for (int q = 1; q <= 2; ++q) B->lo0(q) = 0, B->hi0(q) = 10, c(q) = 1;
  }
  int row() { return ++nclin; }
  void sum_row(double s) {
    const int r = row();
    (*A)(r, 1) = (*A)(r, 2) = 1;
    B->lo0(2 + r) = 25;
    B->lo1(2 + r) = -s;
  }
  void folded_row(double lo, double hi) {
    const int r = row();
    (*A)(r, 1) = -2;
    B->lo0(2 + r) = lo;
    B->hi0(2 + r) = hi;
  }
  void floor_row(double t) {
    const int r = row();
    (*A)(r, 2) = 3;
    B->lo0(2 + r) = 36;
    B->lo1(2 + r) = -t;
    B->floor(2 + r) = 3;
  }
};

enum class Lp { kSum, kEdge, kSumFolded, kSumFloor, kSumWithFloor, kTwoFolded };

EpsLp make(Lp lp) {
  EpsLp e;
  switch (lp) {
    case Lp::kSum:  // x1 + x2 reaches 20: 25 - 10 eps <= 20
      e.sum_row(10);
      break;
    case Lp::kEdge:  // -10 <= x <= 0, x1 + x2 >= 1 - 2 eps: the bound's
                     // margin 2 (eps - 0.5) is exact in floating point, so
                     // the proof's bound runs out at 0.5 exactly
      e.sum_row(2);
      e.B->lo0(3) = 1;
      for (int q = 1; q <= 2; ++q) e.B->lo0(q) = -10, e.B->hi0(q) = 0;
      break;
    case Lp::kSumFolded:  // x1 <= 4, so x1 + x2 reaches 14: 25 - 22 eps <= 14
      e.sum_row(22);
      e.folded_row(-8, -2);
      break;
    case Lp::kSumFloor:  // 3 x2 reaches 30: 36 - 8 eps <= 30 (row 1 needs
                         // only 25 - 10 eps <= 20)
      e.sum_row(10);
      e.floor_row(8);
      break;
    case Lp::kSumWithFloor:  // row 1 with a floor besides: max(2, 25 - 10 eps);
                             // at eps 1 its piece with eps is the binding one
      e.sum_row(10);
      e.B->floor(3) = 2;
      break;
    case Lp::kTwoFolded:  // row 3 and x2 >= 8 - 2 eps, both folded onto x2;
                          // at eps 3 row 3 binds (x2 >= 4, not 2)
      e.sum_row(10);
      e.floor_row(8);
      {
        const int r = e.row();
        (*e.A)(r, 2) = 1;
        e.B->lo0(2 + r) = 8;
        e.B->lo1(2 + r) = -2;
      }
      break;
  }
  return e;
}

struct Case {
  const char* name;
  Lp lp;
  double eps_star;
  double eps_feasible;  // of the first solve; < 0: none
  bool steps;           // the step search allowed
  EpsPath path;
};

class GlpkEpsStar : public ::testing::TestWithParam<Case> {};

TEST_P(GlpkEpsStar, ExactValueByTheExpectedPath) {
  const Case& k = GetParam();
  EpsLp e = make(k.lp);
  GlpkOptions options;
  options.eps_steps = k.steps;
  GlpkSolver s(options);
  s.load(2, e.nclin, *e.A, e.c);
  if (k.eps_feasible >= 0.0) {
    BoundVec BL, BU;
    bounds_at(*e.B, 2 + e.nclin, k.eps_feasible, BL, BU);
    ColVec x;
    RowVec act;
    ASSERT_EQ(s.solve(BL, BU, x, act), LpOutcome::kOptimal);
  }
  double star = -1.0;
  ASSERT_EQ(s.min_eps(*e.B, k.eps_feasible, 0.0, star), LpOutcome::kOptimal) << s.failure();
  EXPECT_NEAR(star, k.eps_star, 1e-9 * k.eps_star);
  EXPECT_EQ(s.stats().eps_path, k.path);
  if (k.path == EpsPath::kLpWarm) {
    EXPECT_TRUE(s.stats().eps_warm_feasible);
  }
  if (k.path == EpsPath::kStepProof) {
    EXPECT_EQ(star, k.eps_feasible);
  }
  EXPECT_EQ(s.stats().failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, GlpkEpsStar,
    ::testing::Values(Case{"sum_steps", Lp::kSum, 0.5, 2.0, true, EpsPath::kStepSolve},
                      Case{"edge_steps", Lp::kEdge, 0.5, 2.0, true, EpsPath::kStepSolve},
                      Case{"edge_proof", Lp::kEdge, 0.5, 0.5, true, EpsPath::kStepProof},
                      Case{"sum_warm", Lp::kSum, 0.5, 2.0, false, EpsPath::kLpWarm},
                      Case{"sum_cold", Lp::kSum, 0.5, -1.0, true, EpsPath::kLpCold},
                      Case{"folded_steps", Lp::kSumFolded, 0.5, 1.0, true, EpsPath::kStepSolve},
                      Case{"folded_proof", Lp::kSumFolded, 0.5, 0.5, true, EpsPath::kStepProof},
                      Case{"folded_warm", Lp::kSumFolded, 0.5, 1.0, false, EpsPath::kLpWarm},
                      Case{"folded_cold", Lp::kSumFolded, 0.5, -1.0, true, EpsPath::kLpCold},
                      // At eps 0 the folded row alone cannot be met: no
                      // tableau row to learn from, the problem over (x, eps)
                      // answers.
                      Case{"floor_steps", Lp::kSumFloor, 0.75, 3.0, true, EpsPath::kLpWarm},
                      Case{"floor_warm", Lp::kSumFloor, 0.75, 3.0, false, EpsPath::kLpWarm},
                      // The warm start must take the binding one of two
                      // pieces on one side, of a kept row and of a column.
                      Case{"row_floor_warm", Lp::kSumWithFloor, 0.5, 1.0, false, EpsPath::kLpWarm},
                      Case{"two_folded_warm", Lp::kTwoFolded, 0.75, 3.0, false, EpsPath::kLpWarm},
                      Case{"two_folded_cold", Lp::kTwoFolded, 0.75, -1.0, true, EpsPath::kLpCold},
                      Case{"floor_cold", Lp::kSumFloor, 0.75, -1.0, true, EpsPath::kLpCold}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Folded bounds of one column that cross by a relative 5e-13 are one point
// (rounding of bounds that meet); by 5e-12 no eps makes them meet.
TEST(GlpkEpsStar, FoldedBoundsThatCrossBeyondRoundingAreInfeasible) {
  struct Gap {
    double d;
    LpOutcome out;
  };
  for (const Gap& g : {Gap{5e-13, LpOutcome::kOptimal}, Gap{5e-12, LpOutcome::kInfeasible}}) {
    EpsLp e = make(Lp::kSumFolded);  // x1 <= 4 from row 2
    const int r = e.row();           // x1 >= 4 (1 + d)
    (*e.A)(r, 1) = 1;
    e.B->lo0(2 + r) = 4 * (1 + g.d);
    GlpkSolver s;
    s.load(2, e.nclin, *e.A, e.c);
    double star = -1.0;
    EXPECT_EQ(s.min_eps(*e.B, -1.0, 0.0, star), g.out) << g.d;
    if (g.out == LpOutcome::kOptimal) {
      EXPECT_NEAR(star, 0.5, 1e-9) << g.d;
    }
  }
}

}  // namespace
}  // namespace kavir
