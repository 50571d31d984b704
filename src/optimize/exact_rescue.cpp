#include "optimize/exact_rescue.h"

#include <glpk.h>

#include "optimize/glpk_guard.h"

namespace kavir {

ExactRun exact_solve(glp_prob* lp, int time_limit_ms, long& iterations, std::string* why) {
  glp_smcp parm;
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.tm_lim = time_limit_ms;
  parm.it_lim = kExactIterationLimit;
  const int before = glp_get_it_cnt(lp);
  const int rc = guarded_from_usable_basis(guarded_exact, lp, &parm);
  if (rc == kGlpkLost) {
    if (why) *why = "internal error of the exact LP solver";
    return ExactRun::kLost;
  }
  iterations += glp_get_it_cnt(lp) - before;
  if (rc == 0) {
    switch (glp_get_status(lp)) {
      case GLP_OPT:
        return ExactRun::kOptimal;
      case GLP_NOFEAS:
        return ExactRun::kInfeasible;
      default:
        if (why) *why = "the exact LP solver found no optimum (unbounded problem)";
        return ExactRun::kOther;
    }
  }
  if (why) {
    if (rc == GLP_EITLIM)
      *why = "the exact LP solver reached its limit of " + std::to_string(kExactIterationLimit) +
             " iterations";
    else if (rc == GLP_ETMLIM)
      *why =
          "the exact LP solver reached its time limit of " + std::to_string(time_limit_ms) + " ms";
    else
      *why = "the exact LP solver stopped with GLPK code " + std::to_string(rc);
  }
  return ExactRun::kOther;
}

}  // namespace kavir
