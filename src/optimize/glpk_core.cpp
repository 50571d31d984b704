#include "optimize/glpk_core.h"

#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "optimize/exact_rescue.h"
#include "optimize/glpk_guard.h"
#include "optimize/glpk_util.h"
#include "optimize/lp_check.h"

namespace kavir {

namespace {

// Every core alive in the process. GLPK has one environment per thread, and
// glp_free_env() frees every problem object in it; after an internal GLPK
// error in one adapter the others' problems are gone too, so each of them
// forgets its own (and loads it anew at its next pass) instead of holding a
// dangling pointer. The program has one thread.
std::vector<GlpkCore*>& live_cores() {
  static std::vector<GlpkCore*> live;
  return live;
}

void forget_problem(GlpkCore& core) {
  core.lp = nullptr;
  core.eps_lp = nullptr;
  core.warm.unusable();
  core.n = core.nclin = core.rows = 0;
  core.bases.entries.clear();
  core.restart_bases.entries.clear();
}

}  // namespace

void track(GlpkCore* core) {
  live_cores().push_back(core);
}

void untrack(GlpkCore* core) {
  auto& live = live_cores();
  live.erase(std::remove(live.begin(), live.end(), core), live.end());
}

void lost_problem() {
  // After an internal error GLPK's memory is in an unknown state: free the
  // whole environment, which frees the problem of every adapter alive.
  glp_free_env();
  for (GlpkCore* core : live_cores()) forget_problem(*core);
  quiet_glpk();
}

Run run_simplex(GlpkCore& core, glp_prob* lp, Tolerance tol, bool primal) {
  glp_smcp parm;
  init_parm(parm, primal ? GLP_PRIMAL : GLP_DUALP, core.options);
  if (tol == Tolerance::kRescue) {
    parm.tol_bnd = core.options.rescue_tol;
    parm.tol_dj = core.options.rescue_tol;
  }
  const int before = glp_get_it_cnt(lp);
  const int rc = guarded_from_usable_basis(guarded_simplex, lp, &parm);
  if (rc == kGlpkLost) {
    lost_problem();
    core.failure = "internal error of the LP solver";
    return Run::kOther;
  }
  core.stats.iterations += glp_get_it_cnt(lp) - before;
  if (rc != 0) {
    core.failure = rc == GLP_EITLIM
                       ? "the simplex method reached its iteration limit"
                       : "the simplex method stopped with GLPK code " + std::to_string(rc);
    return Run::kOther;
  }
  switch (glp_get_status(lp)) {
    case GLP_OPT:
      return Run::kOptimal;
    case GLP_NOFEAS:
      return Run::kInfeasible;
    default:
      core.failure = "the LP has no finite optimum";
      return Run::kOther;
  }
}

Run run_exact(GlpkCore& core, glp_prob* lp) {
  GlpkStats& stats = core.stats;
  ++stats.exact;
  const auto t0 = std::chrono::steady_clock::now();
  long iterations = 0;
  const ExactRun result =
      exact_solve(lp, core.options.exact_time_limit_ms, iterations, &core.failure);
  stats.iterations += iterations;
  stats.exact_iterations += iterations;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  stats.exact_ms += ms;
  stats.exact_max_ms = std::max(stats.exact_max_ms, ms);
  switch (result) {
    case ExactRun::kOptimal:
      return Run::kOptimal;
    case ExactRun::kInfeasible:
      return Run::kInfeasible;
    case ExactRun::kLost:
      lost_problem();
      return Run::kOther;
    case ExactRun::kOther:
      return Run::kOther;
  }
  return Run::kOther;
}

bool set_bounds(GlpkCore& core, const BoundVec& BL, const BoundVec& BU) {
  const int n = core.n;
  if (!folded_bounds(core.folding, n, core.nclin, BL, BU, core.col_lo, core.col_hi)) return false;
  for (int q = 1; q <= n; ++q) {
    const double lo = at(core.col_lo, q), hi = at(core.col_hi, q);
    glp_set_col_bnds(core.lp, q, bound_kind(lo, hi), finite_or_zero(lo), finite_or_zero(hi));
  }
  for (int r = 1; r <= core.nclin; ++r) {
    const int kept = at(core.folding.kept_row, r);
    if (kept == 0) continue;
    const double lo = BL(n + r), hi = BU(n + r);
    glp_set_row_bnds(core.lp, kept, bound_kind(lo, hi), finite_or_zero(lo), finite_or_zero(hi));
  }
  return true;
}

void activities(GlpkCore& core, const ColVec& x, RowVec& act) {
  for (int r = 1; r <= core.nclin; ++r) {
    act(r) = 0.0;
    core.rowscale(r) = 0.0;
  }
  for (int q = 1; q <= core.n; ++q) {
    const double xq = x(q);
    if (xq == 0.0) continue;
    for (int k = at(core.col_start, q); k < at(core.col_start, q + 1); ++k) {
      const double t = at(core.value, k) * xq;
      const int r = at(core.row_index, k);
      act(r) += t;
      core.rowscale(r) += std::abs(t);
    }
  }
}

bool accepted(GlpkCore& core, Run run, const BoundVec& BL, const BoundVec& BU, ColVec& x,
              RowVec& act) {
  if (run != Run::kOptimal) return false;
  for (int q = 1; q <= core.n; ++q) x(q) = glp_get_col_prim(core.lp, q);
  activities(core, x, act);
  const Shortfall s = worst_shortfall(core.n, core.nclin, BL, BU, x, act, core.rowscale);
  if (s.index == 0) return true;
  core.failure = describe(s);
  return false;
}

LpOutcome solve_with_rescue(GlpkCore& core, glp_prob* lp, Run run,
                            const std::function<bool(Run)>& accept,
                            const std::function<void()>& rescale, Rung& rung) {
  GlpkStats& stats = core.stats;
  for (const Rung step : {Rung::kFirst, Rung::kRescue, Rung::kExact}) {
    if (step == Rung::kRescue) {
      ++stats.rescues;
      if (run == Run::kOptimal) rescale();
      run = run_simplex(core, lp, Tolerance::kRescue);
    } else if (step == Rung::kExact) {
      if (!core.options.exact) break;
      run = run_exact(core, lp);
    }
    if (!core.warm.usable()) break;  // an internal GLPK error freed every problem
    if (run == Run::kInfeasible) {
      ++stats.infeasible;
      return LpOutcome::kInfeasible;
    }
    if (accept(run)) {
      rung = step;
      return LpOutcome::kOptimal;
    }
  }
  ++stats.failures;
  return LpOutcome::kFailure;
}

}  // namespace kavir
