// eps* for the GLPK adapter (LpSolver::min_eps), the smallest eps at which
// the loaded LP has a feasible point for the bounds B, in two ways:
//   by solves of the loaded LP itself, each at the eps where the proof of
//   infeasibility of the solve before runs out (eps_steps.cpp): cheap steps
//   from the pass's first solve's basis, used when that solve was optimal;
//   by one LP over (x, eps) with eps minimised (eps_problem.h), unit-scaled,
//   checked and rescued like every solve: the answer x must meet every bound
//   of the LP at the eps found (lp_check.h). It answers when the steps do
//   not settle or have no basis to start from.
// Both count in core's stats: eps_path, eps_steps and eps_warm_feasible say
// how the answer was found.
#pragma once

#include "optimize/glpk_core.h"

namespace kavir {

// eps* by solves of the loaded LP from eps_floor up; eps_hi has a feasible
// point. kFailure when the search does not settle (or GLPK's problem is
// lost: core.warm then says unusable).
LpOutcome eps_by_steps(GlpkCore& core, const EpsBounds& B, double eps_floor, double eps_hi,
                       double& eps_star);

// eps* by the problem over (x, eps), with eps at most eps_feasible when that
// is > 0. When the pass's first solve was optimal at eps_feasible, its vertex
// is a feasible point of that problem and starts the primal simplex; when
// that run gives no accepted answer, or there is no such vertex, the dual
// simplex from the standard basis and the rescue chain answer.
LpOutcome eps_by_lp(GlpkCore& core, const EpsBounds& B, double eps_feasible, double& eps_star);

}  // namespace kavir
