// GLPK calls that cannot abort the process.
//
// GLPK reports an internal error (a broken invariant or a bad argument) by
// calling its error hook and then aborting. Under the guard the hook jumps
// back to the guarded call instead, which returns kGlpkLost; GLPK's
// environment is unusable afterwards and the caller frees it
// (glp_free_env(), which frees every problem object of the process).
#pragma once

#include <glpk.h>

namespace kavir {

constexpr int kGlpkLost = -1;

// glp_simplex and glp_exact: GLPK's return code, or kGlpkLost.
int guarded_simplex(glp_prob* lp, const glp_smcp* parm);
int guarded_exact(glp_prob* lp, const glp_smcp* parm);
// glp_warm_up: GLPK's return code, or kGlpkLost.
int guarded_warm_up(glp_prob* lp);

// Switches GLPK's terminal output off (again after glp_free_env).
void quiet_glpk();

}  // namespace kavir
