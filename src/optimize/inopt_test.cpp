// The bisection of one pass and the stage's handling of passes, with a
// scripted solver in place of GLPK.
#include "optimize/inopt.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "optimize/outopt.h"
#include "run/platform_memory.h"
#include "scripted_solver.h"

namespace kavir {
namespace {

const OptimizeOptions kBySolves{.bisection = OptimizeOptions::Bisection::kSolves};

using testing::ScriptedSolver;
constexpr LpOutcome F = LpOutcome::kOptimal;
constexpr LpOutcome I = LpOutcome::kInfeasible;
constexpr LpOutcome X = LpOutcome::kFailure;

// One body, KIND 0, EPS0 1: the smallest problem INOPT builds.
struct Pass {
  std::unique_ptr<LpMatrix> A = std::make_unique<LpMatrix>();
  TargetVec T;
  BodyVec X, Y, Z, DX, DY, DZ;
  EigMat E;
  ColVec prop, weight;
  TargetVec ach;
  BoundVec BL, BU;
  CommonArea C;
  MemoryConsole console;
  ScriptedSolver solver;
  double EPS = -1, PROGRESS = 0, DSTEP = 0.1;
  int STATUS = -99, NSTEP = 4;
  Pass() {
    T(1) = 1;
    T(5) = T(6) = T(7) = 1;
    C.FORMINV = 2;
    for (int q = 1; q <= 4; ++q) weight(q) = 1;
  }
  // The bisection by solves: a solve at every eps tried.
  void run(double eps0 = 1.0) {
    INOPT(*A, T, X, Y, Z, E, prop, DX, DY, DZ, EPS, eps0, PROGRESS, DSTEP, ach, BL, BU, 1.0, weight,
          1, 0, NSTEP, 0, 0, STATUS, C, solver, console, kBySolves);
  }
};

TEST(Inopt, BisectionSequenceWithAndWithoutSample) {
  struct Case {
    double sample;
    std::vector<LpOutcome> script;
    std::vector<double> eps;
    double result_eps;
    int stored_solve;  // solve whose x ends in PASSPROP
  };
  const Case cases[] = {
      // Feasible everywhere: plain halving; the bodies from a fresh solve at
      // the last accepted eps.
      {0.0, {}, {1, 0.5, 0.25, 0.125, 0.0625, 0.0625}, 0.0625, 5},
      // Last solve infeasible: EPS below the eps of the stored solution.
      {0.0, {F, F, I, F, I}, {1, 0.5, 0.25, 0.375, 0.3125, 0.375}, 0.3125, 5},
      // A later failure counts as infeasible.
      {0.0, {F, X, F, X, F}, {1, 0.5, 0.75, 0.625, 0.6875, 0.6875}, 0.6875, 5},
      // SAMPLE pulls the new eps towards the feasible end.
      {0.5, {F, F, I, F, F}, {1, 0.75, 0.5625, 0.703125, 0.66796875, 0.66796875}, 0.66796875, 5},
      // The fresh solve fails: the bodies of the last accepted solve stay.
      {0.0, {F, F, F, F, F, X}, {1, 0.5, 0.25, 0.125, 0.0625, 0.0625}, 0.0625, 4},
  };
  for (const Case& c : cases) {
    Pass p;
    p.C.SAMPLE = c.sample;
    p.solver.script = c.script;
    p.run();
    EXPECT_EQ(p.STATUS, 0);
    EXPECT_EQ(p.solver.loads, 1);
    ASSERT_EQ(p.solver.eps.size(), c.eps.size());
    for (size_t k = 0; k < c.eps.size(); ++k) EXPECT_DOUBLE_EQ(p.solver.eps[k], c.eps[k]) << k;
    EXPECT_DOUBLE_EQ(p.EPS, c.result_eps);
    EXPECT_EQ(p.prop(1), 100.0 * c.stored_solve + 1);
    EXPECT_EQ(p.ach(5), 1000.0 * c.stored_solve + 5);  // global row activities
    EXPECT_EQ(p.solver.least_calls, 0);
    EXPECT_EQ(p.C.RETCODE, 0);
  }
}

TEST(Inopt, ProgressIsRefreshedAfterEverySolveAndCappedAtOne) {
  Pass p;
  p.DSTEP = 0.3;
  p.NSTEP = 5;
  p.solver.script = {F, I, F, F, X, F};
  p.run();
  const std::vector<double> want = {0.3, 0.6, 0.9, 1.0, 1.0, 1.0};
  ASSERT_EQ(p.console.progress_values.size(), want.size());
  for (size_t k = 0; k < want.size(); ++k)
    EXPECT_DOUBLE_EQ(p.console.progress_values[k], want[k]) << k;
  EXPECT_EQ(p.PROGRESS, 1.0);
}

TEST(Inopt, InfeasibleFirstSolveGivesTheLeastInfeasiblePointForReview) {
  Pass p;
  p.solver.script = {I};
  p.run(0.5);
  EXPECT_EQ(p.STATUS, 0);
  EXPECT_EQ(p.C.RETCODE, 5);
  EXPECT_EQ(p.EPS, 0.5);
  EXPECT_EQ(p.solver.eps.size(), 1u);
  EXPECT_EQ(p.solver.least_calls, 1);
  EXPECT_EQ(p.prop(3), -3);
  EXPECT_EQ(p.ach(2), -2);
  EXPECT_EQ(p.console.progress_values.size(), 1u);

  // Even the least infeasible point cannot be found: the first solve failed.
  Pass q;
  q.solver.script = {I};
  q.solver.least_ok = false;
  q.prop(1) = 7;
  q.run();
  EXPECT_EQ(q.STATUS, 10);
  EXPECT_EQ(q.prop(1), 7);
}

TEST(Inopt, FailingFirstSolveEndsThePassWithoutAResult) {
  Pass p;
  p.solver.script = {X};
  p.prop(1) = 7;
  p.ach(1) = 8;
  p.run();
  EXPECT_EQ(p.STATUS, 10);
  EXPECT_EQ(p.solver.eps.size(), 1u);
  EXPECT_EQ(p.prop(1), 7);
  EXPECT_EQ(p.ach(1), 8);
  EXPECT_EQ(p.C.RETCODE, 0);
}

TEST(Inopt, UnderReviewALaterPassStopsAfterItsFirstAcceptedSolve) {
  Pass p;
  p.C.RETCODE = 5;
  p.run();
  EXPECT_EQ(p.solver.eps.size(), 1u);
  EXPECT_TRUE(p.console.progress_values.empty());
  EXPECT_EQ(p.prop(1), 1);
}

// --- The bisection decided by eps* -------------------------------------------

// A scripted solver that also answers the eps* problem.
struct StarSolver : ScriptedSolver {
  LpOutcome star_outcome = LpOutcome::kOptimal;
  double star = 0.0;
  int star_calls = 0, restarts = 0;
  LpOutcome min_eps(const EpsBounds&, double, double, double& eps_star) override {
    ++star_calls;
    eps_star = star;
    return star_outcome;
  }
  void restart() override { ++restarts; }
};

struct StarPass : Pass {
  StarSolver star_solver;
  double EPSSTAR = -5;
  void run_star() {
    INOPT(*A, T, X, Y, Z, E, prop, DX, DY, DZ, EPS, 1.0, PROGRESS, DSTEP, ach, BL, BU, 1.0, weight,
          1, 0, NSTEP, 0, 0, STATUS, C, star_solver, console, OptimizeOptions{}, &EPSSTAR);
  }
};

TEST(InoptByEpsStar, SolvesOnlyInTheTieZoneAndForTheBodies) {
  struct Case {
    const char* what;
    LpOutcome star_outcome;
    double star;
    std::vector<LpOutcome> script;
    std::vector<double> solved;  // eps of the real solves
    double result_eps;
    int stored_solve;  // -1: the least infeasible point
    int retcode;
    double epsstar;
    int star_calls;
  };
  // NSTEP 4 from EPS0 1: with eps* 0.3 the bisection tries 1 (always
  // solved), 0.5, 0.25 (below), 0.375, 0.3125 and ends there. Before eps*
  // is looked for, a solve at 0.0625, the smallest eps it could try.
  const Case cases[] = {
      {"no eps near eps*", F, 0.3, {F, I}, {1, 0.0625, 0.3125}, 0.3125, 2, 0, 0.3, 1},
      {"a tried eps in the tie zone",
       F,
       0.25,
       {F, I, I},
       {1, 0.0625, 0.25, 0.3125},
       0.3125,
       3,
       0,
       0.25,
       1},
      {"the tie zone decides feasible",
       F,
       0.25,
       {F, I},
       {1, 0.0625, 0.25, 0.25},
       0.1875,
       3,
       0,
       0.25,
       1},
      {"a feasible point at the smallest eps: its bodies, eps* not looked for",
       F,
       0.3,
       {},
       {1, 0.0625},
       0.0625,
       1,
       0,
       -1,
       0},
      {"eps* above EPS0", F, 2.0, {I}, {1}, 1.0, -1, 5, 2.0, 1},
      {"no eps at all", I, 0.0, {I}, {1.0}, 1.0, -1, 5, -1, 1},
      {"no answer: by solves",
       X,
       0.0,
       {F, I},
       {1, 0.0625, 0.5, 0.25, 0.125, 0.0625, 0.0625},
       0.0625,
       6,
       0,
       -1,
       1},
      {"the solve for the bodies fails: by solves",
       F,
       0.3,
       {F, I, X, F, F, I, F, F, F},
       {1, 0.0625, 0.3125, 1, 0.5, 0.25, 0.375, 0.3125, 0.3125},
       0.3125,
       8,
       0,
       0.3,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StarPass p;
    p.star_solver.star_outcome = c.star_outcome;
    p.star_solver.star = c.star;
    p.star_solver.script = c.script;
    p.run_star();
    EXPECT_EQ(p.STATUS, 0);
    EXPECT_EQ(p.star_solver.star_calls, c.star_calls);
    ASSERT_EQ(p.star_solver.eps.size(), c.solved.size());
    for (size_t k = 0; k < c.solved.size(); ++k)
      EXPECT_DOUBLE_EQ(p.star_solver.eps[k], c.solved[k]) << k;
    EXPECT_DOUBLE_EQ(p.EPS, c.result_eps);
    EXPECT_EQ(p.C.RETCODE, c.retcode);
    EXPECT_EQ(p.EPSSTAR, c.epsstar);
    if (c.stored_solve >= 0) {
      EXPECT_EQ(p.prop(1), 100.0 * c.stored_solve + 1);
      EXPECT_EQ(p.star_solver.least_calls, 0);
      // The progress once per eps tried, whichever way.
      EXPECT_EQ(p.console.progress_values.size(), 5u);
      EXPECT_DOUBLE_EQ(p.PROGRESS, 0.5);
    } else {
      EXPECT_EQ(p.prop(1), -1);
      EXPECT_EQ(p.star_solver.least_calls, 1);
      EXPECT_EQ(p.console.progress_values.size(), 1u);
    }
  }
}

// --- The stage ---------------------------------------------------------------

struct Stage {
  std::unique_ptr<ModelStore> S = std::make_unique<ModelStore>();
  CommonArea C;
  ScriptedSolver solver;
  MemoryConsole console;
  Stage() {
    S->NMASS = 1;
    S->KIND = 0;
    S->NSTEP = 1;
    S->EPS0 = 1;
    S->MINMASS = 1;
    S->DSTEP = 0.1;
    S->TARGET(1) = 1;
    S->TARGET(5) = S->TARGET(6) = S->TARGET(7) = 1;
    C.FORMINV = 2;
  }
  void run() { OUTOPT(*S, C, solver, console, kBySolves); }
};

TEST(Outopt, AFailingFirstPassIsReported) {
  // The run ends, and the person running it learns which pass, which eps
  // and what the solver could not meet; the solver's counts are kept.
  Stage empty;
  empty.S->NMASS = 0;
  empty.run();
  EXPECT_EQ(empty.S->STATUS, -10);
  EXPECT_TRUE(empty.solver.eps.empty());
  ASSERT_EQ(empty.console.messages.size(), 1u);
  EXPECT_EQ(empty.console.messages[0],
            "optimization pass 1: the linear program is too large or empty; the run ends");

  Stage failing;
  failing.solver.script = {X};
  failing.run();
  EXPECT_EQ(failing.S->STATUS, 10);
  ASSERT_EQ(failing.console.messages.size(), 1u);
  EXPECT_EQ(failing.console.messages[0],
            "optimization pass 1: no usable solution of the linear program at eps = 1 (row 7: "
            "activity -0.0002 outside [0, 130]); the run ends");
  EXPECT_EQ(failing.C.SOLVER.solves, 1);
}

TEST(Outopt, AFailingLaterPassKeepsTheBestPass) {
  Stage st;
  st.S->NVAR = 3;
  // Pass 0: eps 1, 0.5, the bodies at 0.5 (stored, solve 2). Pass 1: first
  // solve fails.
  st.solver.script = {F, F, F, X};
  st.solver.why.clear();
  st.run();
  EXPECT_EQ(st.S->STATUS, 0);
  ASSERT_EQ(st.console.messages.size(), 1u);
  EXPECT_EQ(st.console.messages[0],
            "optimization pass 2: no usable solution of the linear program at eps = 1; the "
            "result is the best earlier pass");
  EXPECT_EQ(st.C.SOLVER.solves, 4);
  EXPECT_EQ(st.S->EPSEND, 0.5);
  EXPECT_EQ(st.S->BODYPROP(1), 201);
  EXPECT_EQ(st.solver.eps.size(), 4u);
}

TEST(Outopt, PassesRunUntilNvarAndTheLaterOfEqualPassesWins) {
  Stage st;
  st.S->NVAR = 2;
  st.S->CAUSE = -3;
  st.run();
  EXPECT_EQ(st.S->STATUS, 0);
  EXPECT_EQ(st.solver.loads, 3);
  EXPECT_EQ(st.solver.eps.size(), 9u);
  EXPECT_EQ(st.S->EPSEND, 0.5);
  EXPECT_EQ(st.S->BODYPROP(1), 801);  // solve 8, the bodies of the last pass
  EXPECT_NE(st.S->CAUSE, -3);         // set by the variation steps

  Stage one;
  one.S->CAUSE = -3;
  one.run();
  EXPECT_EQ(one.solver.loads, 1);
  EXPECT_EQ(one.S->CAUSE, -3);  // NVAR 0: no variation step
}

TEST(Outopt, AnInfeasibleStartEndsTheStage) {
  Stage st;
  st.S->NVAR = 4;
  st.solver.script = {I};
  st.run();
  EXPECT_EQ(st.S->STATUS, 0);
  EXPECT_EQ(st.C.RETCODE, 5);
  EXPECT_EQ(st.S->EPSEND, 1.0);
  EXPECT_EQ(st.solver.loads, 1);
  EXPECT_EQ(st.S->BODYPROP(2), -2);
}

}  // namespace
}  // namespace kavir
