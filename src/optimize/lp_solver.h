// The linear-program solver as the LP pass sees it: the matrix and the cost
// vector once per pass, then solves for changing bounds, each starting from
// where the previous one ended. The GLPK adapter is the real one; tests put a
// scripted solver behind the same interface.
#pragma once

#include <string>

#include "optimize/limits.h"
#include "optimize/lp_data.h"

namespace kavir {

enum class LpOutcome {
  kOptimal,     // x and the row activities hold an optimal solution within the bounds
  kInfeasible,  // no point meets all bounds
  kFailure,     // unbounded, iteration limit, unusable input, numerical breakdown
};

class LpSolver {
 public:
  virtual ~LpSolver() = default;

  // Takes rows 1..nclin of columns 1..n of A and the cost vector c(1..n) for
  // the solves that follow. Input the solver cannot use (a NaN or an
  // infinite coefficient) makes every following solve fail.
  virtual void load(int n, int nclin, const LpMatrix& A, const ColVec& c) = 0;

  // Minimises c'x subject to BL(q) <= x(q) <= BU(q), q = 1..n, and
  // BL(n+r) <= (A x)(r) <= BU(n+r), r = 1..nclin; an infinite bound is no
  // bound. On kOptimal, x(1..n) is the solution and act(1..nclin) = A x.
  virtual LpOutcome solve(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) = 0;

  // The point that minimises the sum of infeasibilities for the same bounds:
  // every row's (and, when they contradict each other, every variable's)
  // bounds relaxed by non-negative slacks whose sum is minimised. False when
  // even that fails.
  virtual bool least_infeasible(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) = 0;

  // The next solve starts where the first solve after load() ended, when
  // that one was optimal (else from the solver's standard start, with its
  // scaling taken from that solve's bounds). Its answer then depends only on
  // the loaded problem, the first solve's bounds and its own, not on the
  // solves in between; the pass takes its bodies from such a solve however
  // it found the eps. (A solver without a history ignores it.)
  virtual void restart() {}

  // eps*, the smallest eps >= 0 at which the loaded LP has a feasible point
  // when its bounds are those of B (1..n + nclin): one LP over the same rows
  // with eps as a further variable, minimised. eps_feasible >= 0: the first
  // solve after load() was optimal with the bounds of B at that eps, so eps*
  // is at most that and the solver may start from that solve's answer; < 0:
  // nothing is known. eps_floor: where the search may start, an eps at
  // which the caller found no feasible point (eps* is then above it; an
  // answer below it is right all the same). kOptimal: eps_star holds it; kInfeasible: no eps has a
  // feasible point; kFailure: no answer (a solver that cannot solve this
  // form always says so, and the pass then bisects by solves).
  virtual LpOutcome min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                            double& eps_star) {
    (void)B;
    (void)eps_feasible;
    (void)eps_floor;
    eps_star = 0.0;
    return LpOutcome::kFailure;
  }

  // The solver's work so far (a solver that does not count reports zeros).
  virtual SolverCounts counts() const { return {}; }

  // After a kFailure: what could not be met, for a person ("row 165:
  // activity -2e-4 outside [0, 130]"), or why the solve broke down; empty
  // when the solver cannot tell.
  virtual std::string failure() const { return {}; }
};

}  // namespace kavir
