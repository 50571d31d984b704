// The last resort for an LP answer that fails the bound check: GLPK's
// simplex method in rational arithmetic (glp_exact), started from the
// problem's current basis and bounded in time. GLPK reads each double as a
// fraction within a relative 1e-9 of it, so the answer is exact for a problem
// within 1e-9 of the given one: an optimum meets every bound to about that,
// far inside the bound check's 1e-6, and its infeasibility verdict is free of
// the simplex tolerances (though not of that 1e-9).
#pragma once

#include <string>

struct glp_prob;

namespace kavir {

enum class ExactRun { kOptimal, kInfeasible, kOther, kLost };

// Bounds of one exact solve, whose iterations are slow where the data span
// many orders of magnitude (up to 45 s for one solve measured on unscaled
// jobs, docs/measurements.md). The iteration limit is the deterministic
// bound; the time limit only keeps a pathological solve from holding the run
// for minutes, and is the one place where the outcome can depend on the
// machine's speed. A solve that reaches either counts as failed.
constexpr int kExactIterationLimit = 1000;
constexpr int kExactTimeLimitMs = 10000;

// Solves lp exactly from its current basis (from an advanced basis when that
// one is singular or invalid). kLost: an internal GLPK error, the
// environment must be freed. why: a reason when the result is kOther.
ExactRun exact_solve(glp_prob* lp, int time_limit_ms, long& iterations, std::string* why);

}  // namespace kavir
