// The last resort for an LP answer that fails the bound check: GLPK's
// simplex method in exact rational arithmetic (glp_exact), started from the
// problem's current basis and bounded in time. Its answer is exact for the
// problem as given (the double data taken as exact rationals), so an optimum
// meets every bound up to the rounding of the result to doubles, and
// "infeasible" is a true verdict, free of any tolerance.
#pragma once

#include <string>

struct glp_prob;

namespace kavir {

enum class ExactRun { kOptimal, kInfeasible, kOther, kLost };

// Time limit of one exact solve. Measured on the largest problem (50 bodies,
// 10 eigenvectors, KIND 2, 515 rows as the solver sees them): from the
// basis of a failed floating-point solve it takes 0.2 to 0.9 s; from a
// standard basis several seconds. A solve that needs longer counts as failed.
constexpr int kExactTimeLimitMs = 5000;

// Solves lp exactly from its current basis (from an advanced basis when that
// one is singular or invalid). kLost: an internal GLPK error, the
// environment must be freed. why: a reason when the result is kOther.
ExactRun exact_solve(glp_prob* lp, int time_limit_ms, long& iterations, std::string* why);

}  // namespace kavir
