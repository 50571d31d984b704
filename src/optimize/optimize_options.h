// How the optimization stage finds the smallest eps of each pass. Not a run
// parameter: the control record has no say in it; tests and benchmarks run
// both ways.
#pragma once

namespace kavir {

struct OptimizeOptions {
  // kEpsStar: after the solve at EPS0, a solve at the smallest eps the
  // bisection can try; without a feasible point there, eps* (the smallest
  // eps with one) is found by the solver (LpSolver::min_eps). Every eps the
  // bisection tries is feasible exactly when it is at least eps*, so the
  // verdicts need no solve, except within the tie zone around eps* (above
  // the smallest eps, when a feasible point is there), where a real solve
  // decides. kSolves: a solve at every eps tried. Either way the bodies come
  // from a solve at the last accepted eps that starts where the solve at
  // EPS0 ended, and the sequence of eps, EPSEND and return code are the
  // same. kEpsStar takes about half the time of kSolves per pass
  // (docs/measurements.md, "The LP adapter").
  enum class Bisection { kEpsStar, kSolves };
  Bisection bisection = Bisection::kEpsStar;
  // Half-width of the tie zone: a tried eps with |eps - eps*| <= tie_relative
  // eps* + tie_absolute is decided by a solve. A solve accepts a point that
  // misses a bound by its tolerances (GLPK's on the scaled problem, the bound
  // check's 1e-6 of the row's size), so near eps* its verdict can go either
  // way. The zone is ten times the widest disagreement measured between a
  // solve and eps* on generated jobs in four unit systems
  // (docs/measurements.md, "The LP adapter").
  double tie_relative = 1e-4;
  double tie_absolute = 4e-6;
};

}  // namespace kavir
