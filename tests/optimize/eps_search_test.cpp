// eps* of the first LP of generated jobs whose targets are moved so far that
// eps* lies well above the smallest eps the bisection tries, in every KIND
// and four unit systems. Each of the solver's searches must answer by its
// own path: the step search from the solve at EPS0 (as the stage asks), the
// problem over (x, eps) from that solve's vertex, and the same from the
// standard basis (as the stage asks when EPS0 had no feasible point). Each
// answer must lie in the bracket of eps* proven apart from the solver
// (eps_reference.h), give or take the tie zone in which the bisection
// decides by a solve anyway.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>

#include "eps_reference.h"
#include "generated_lp.h"
#include "optimize/glpk_solver.h"
#include "optimize/inopt.h"
#include "optimize/limits.h"
#include "optimize/optimize_options.h"

namespace kavir {
namespace {

using testing::Model;
using testing::Units;

constexpr int kNstep = 10;

struct SearchRow {
  Units units;
  Model model;
  double spread;  // targets moved by up to this fraction
};

void PrintTo(const SearchRow& r, std::ostream* os) {
  *os << r.units.name << "_" << testing::model_name(r.model);
}

const char* path_name(EpsPath p) {
  switch (p) {
    case EpsPath::kNone:
      return "none";
    case EpsPath::kZero:
      return "zero";
    case EpsPath::kStepSolve:
      return "step solve";
    case EpsPath::kStepProof:
      return "step proof";
    case EpsPath::kLpWarm:
      return "warm LP";
    case EpsPath::kLpCold:
      return "cold LP";
    case EpsPath::kLpRescue:
      return "rescued LP";
    case EpsPath::kLpExact:
      return "exact LP";
  }
  return "?";
}

class EpsStarOnJobs : public ::testing::TestWithParam<SearchRow> {};

TEST_P(EpsStarOnJobs, EverySearchAnswersTheProvenEpsByItsOwnPath) {
  const SearchRow& row = GetParam();
  auto job = testing::make_generated(row.units, row.model, kNstep);
  ASSERT_TRUE(job);
  ModelStore& S = job->S;
  CommonArea& C = job->C;
  testing::perturb_targets(row.model.seed, S.NEIG, S.TARGET, row.spread);
  const testing::FirstLp lp = testing::first_lp(*job);
  const EpsReference ref = eps_reference(S, C, *lp.A, lp.n, lp.nclin, 0);
  ASSERT_EQ(ref.problem, "");
  const double floor = S.EPS0 / std::pow(2.0, S.NSTEP);
  ASSERT_GT(ref.lo, 8.0 * floor) << "eps* near the floor " << floor;
  ASSERT_LT(ref.hi, S.EPS0) << "no feasible point at EPS0";
  const OptimizeOptions tie;
  const double slack = tie.tie_relative * ref.hi + tie.tie_absolute;

  ColVec weight, c;
  for (int q = 1; q <= lp.n; ++q) weight(q) = 1.0;
  cost_vector(C.OBJFUN, weight, S.NMASS, c);
  auto B = std::make_unique<EpsBounds>();
  int rows = 0;
  eps_limits(*B, S.TARGET, S.MINMASS, S.NMASS, rows, S.NEIG, S.KIND, C);
  ASSERT_EQ(rows, lp.nclin);

  struct Search {
    const char* name;
    bool first_solve, steps;
  };
  for (const Search& search : {Search{"steps", true, true}, Search{"warm LP", true, false},
                               Search{"cold LP", false, true}}) {
    SCOPED_TRACE(search.name);
    GlpkOptions options;
    options.eps_steps = search.steps;
    GlpkSolver s(options);
    s.load(lp.n, lp.nclin, *lp.A, c);
    if (search.first_solve) {
      BoundVec BL, BU;
      int nclin = 0;
      LIMITS(BL, BU, S.TARGET, S.EPS0, S.MINMASS, S.NMASS, nclin, S.NEIG, S.KIND, C);
      ColVec x;
      RowVec act;
      ASSERT_EQ(s.solve(BL, BU, x, act), LpOutcome::kOptimal) << s.failure();
    }
    double star = -1.0;
    ASSERT_EQ(
        s.min_eps(*B, search.first_solve ? S.EPS0 : -1.0, search.first_solve ? floor : 0.0, star),
        LpOutcome::kOptimal)
        << s.failure();
    EXPECT_GE(star, ref.lo - slack);
    EXPECT_LE(star, ref.hi + slack);
    const EpsPath path = s.stats().eps_path;
    if (search.steps && search.first_solve) {
      EXPECT_TRUE(path == EpsPath::kStepSolve || path == EpsPath::kStepProof) << path_name(path);
    } else if (search.first_solve) {
      EXPECT_EQ(path, EpsPath::kLpWarm) << path_name(path);
      EXPECT_TRUE(s.stats().eps_warm_feasible) << "the warm start is not the first solve's vertex";
    } else {
      EXPECT_TRUE(path == EpsPath::kLpCold || path == EpsPath::kLpRescue ||
                  path == EpsPath::kLpExact)
          << path_name(path);
    }
    EXPECT_EQ(s.stats().failures, 0);
  }
}

using testing::kLarge;
using testing::kMm;
using testing::kSi;
using testing::kSmall;

INSTANTIATE_TEST_SUITE_P(
    Jobs, EpsStarOnJobs,
    ::testing::Values(
        SearchRow{kSi, {.n = 3, .neig = 0, .kind = 0, .objfun = 1, .seed = 301}, 0.2},
        SearchRow{kMm, {.n = 4, .neig = 3, .kind = 1, .seed = 302}, 0.2},
        SearchRow{kLarge, {.n = 5, .neig = 4, .kind = 2, .norm = 1, .seed = 303}, 0.2},
        SearchRow{kSmall, {.n = 2, .neig = 6, .kind = -1, .objfun = 3, .seed = 304}, 0.2},
        SearchRow{kSi, {.n = 6, .neig = 5, .kind = -2, .norm = 1, .seed = 305}, 0.2},
        SearchRow{kMm, {.n = 3, .neig = 0, .kind = 0, .seed = 306}, 0.2},
        SearchRow{kLarge, {.n = 3, .neig = 8, .kind = 1, .objfun = 5, .seed = 337}, 0.2},
        SearchRow{kSmall, {.n = 8, .neig = 6, .kind = 2, .seed = 308}, 0.2},
        SearchRow{kMm, {.n = 5, .neig = 4, .kind = -1, .norm = 1, .seed = 309}, 0.2},
        SearchRow{kLarge, {.n = 6, .neig = 4, .kind = -2, .objfun = 2, .seed = 310}, 0.2}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kavir
