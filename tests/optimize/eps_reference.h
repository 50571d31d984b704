// eps*, the smallest band parameter at which the first LP of a job (pass 0,
// bodies at their nodes) has a feasible point, found apart from the solver
// under test and free of any solver tolerance.
//
// Every bound of the LP is linear in eps (the lower bound of a stiffness
// row, max(0, c - d eps), as the constraint A_r x >= c - d eps, which holds
// beyond the kink since the activity is never negative), so eps* is the
// optimum of one LP with eps as a further variable:
//   minimise eps  s.t.  lo_r + lo_r' eps <= A_r x <= hi_r + hi_r' eps,
//                       variable bounds, eps >= 0.
// The forms come from LIMITS at two eps below the kink (and agree with it at
// a third to rounding). GLPK's simplex method solves that LP in floating
// point, brought to unit scale by powers of two first (without that, its
// "optimal" eps is off by up to 80 % in some unit systems); the answer is
// then proven to lie in [lo, hi]:
// - lo from the multipliers: for any y and finite variable bounds the
//   Lagrangian bound lies below the optimum, whatever the rounding of y;
//   it is evaluated with a bound on the rounding error of every sum;
// - hi from the point of the same LP with the bounds that do not move with
//   eps taken inside by a relative 1e-11 (1e-9, 1e-7 if the point does not
//   clear its rounding): it meets every bound of LIMITS(hi), each row
//   activity counted with its rounding error.
// GLPK's rational simplex (glp_exact) can solve it as well, from the
// floating-point basis. It reads every double as the nearest fraction
// within a relative 1e-9, so its answer is that of a problem within 1e-9 of
// this one; it takes from milliseconds to minutes (30 bodies with 10
// eigenvectors, or 8 bodies with the 45 coupling rows of 10 eigenvectors).
#pragma once

#include <string>

#include "optimize/lp_data.h"

namespace kavir {

struct EpsReference {
  double lo = 0.0, hi = 0.0;  // lo <= eps* <= hi; both infinite: no eps has a feasible point
  bool exact_run = false;
  double exact = 0.0;   // eps* from glp_exact when it ran (infinite when infeasible)
  std::string problem;  // why no bracket could be proven; empty when it was
};

// A: the matrix of the first pass (KOMA with zero offsets), n = 4 NMASS
// columns and nclin rows. With exact_ms > 0 glp_exact solves the LP as well,
// given that many milliseconds (exact_run stays false when they run out).
// When the simplex method finds no eps at all, only glp_exact can prove it.
EpsReference eps_reference(const ModelStore& S, const CommonArea& C, const LpMatrix& A, int n,
                           int nclin, int exact_ms);

}  // namespace kavir
