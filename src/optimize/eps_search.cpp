#include "optimize/eps_search.h"

#include <glpk.h>

#include <algorithm>
#include <vector>

#include "optimize/eps_problem.h"
#include "optimize/glpk_guard.h"
#include "optimize/glpk_util.h"
#include "optimize/lp_check.h"
#include "optimize/lp_scaling.h"

// The warm primal start from the first solve's vertex takes about half the
// iterations of the cold dual one, and the step search is cheaper still
// (docs/measurements.md, "The LP adapter").

namespace kavir {

namespace {

// Puts the problem into lp, which is erased first.
void load_eps_problem(glp_prob* lp, const EpsProblem& prob) {
  const int cols = prob.n + 1;
  glp_erase_prob(lp);
  glp_set_obj_dir(lp, GLP_MIN);
  if (prob.rows() > 0) glp_add_rows(lp, prob.rows());
  glp_add_cols(lp, cols);
  for (int p = 1; p <= prob.rows(); ++p) {
    const Piece& pc = prob.pieces[p - 1];
    glp_set_row_bnds(lp, p, bound_kind(pc.lo, pc.hi), finite_or_zero(pc.lo), finite_or_zero(pc.hi));
  }
  for (int q = 1; q <= cols; ++q) {
    const double l = at(prob.lo, q), h = at(prob.hi, q);
    glp_set_col_bnds(lp, q, bound_kind(l, h), finite_or_zero(l), finite_or_zero(h));
    const int start = at(prob.col_start, q);
    glp_set_mat_col(lp, q, at(prob.col_start, q + 1) - start, prob.row_index.data() + start - 1,
                    prob.value.data() + start - 1);
  }
}

// Unit scale: every column by its reference value ref(1..n + 1) (eps by 1,
// being dimensionless, or by the answer's own value in the rescue), every
// row by its largest term, the one cost to 1.
void scale_eps_problem(glp_prob* lp, const EpsProblem& prob, const std::vector<double>& ref) {
  const int e = prob.n + 1;
  RowFolding all;  // every row kept, in its own numbering
  all.kept = prob.rows();
  all.kept_row.resize(static_cast<size_t>(all.kept) + 1);
  for (int r = 0; r <= all.kept; ++r) at(all.kept_row, r) = r;
  const std::vector<double> f =
      row_factors(e, prob.col_start, prob.row_index, prob.value, all, ref);
  for (int r = 1; r <= all.kept; ++r) glp_set_rii(lp, r, at(f, r));
  for (int q = 1; q <= e; ++q) glp_set_sjj(lp, q, at(ref, q));
  // ref(e) is a positive finite reference value, so the cost is finite.
  glp_set_obj_coef(lp, e, 1.0 / at(ref, e));
}

// The answer of a run on core.eps_lp: x and eps_star from it; true when the
// run is optimal and x meets every bound of the LP at that eps.
bool eps_answer(GlpkCore& core, const EpsBounds& B, Run run, ColVec& x, double& eps_star) {
  if (run != Run::kOptimal) return false;
  const int n = core.n;
  for (int q = 1; q <= n; ++q) x(q) = glp_get_col_prim(core.eps_lp, q);
  eps_star = std::max(0.0, glp_get_col_prim(core.eps_lp, n + 1));
  BoundVec BL, BU;
  bounds_at(B, n + core.nclin, eps_star, BL, BU);
  RowVec act;
  activities(core, x, act);
  const Shortfall s = worst_shortfall(n, core.nclin, BL, BU, x, act, core.rowscale);
  if (s.index == 0) return true;
  core.failure = describe(s);
  return false;
}

// The primal simplex from the first solve's vertex, eps at eps_feasible.
// kOptimal: an accepted answer; kFailure with core.warm unusable: GLPK's
// problem is lost; else the problem is back at the standard basis.
LpOutcome warm_run(GlpkCore& core, const EpsBounds& B, const EpsProblem& prob, double eps_feasible,
                   ColVec& x, double& eps_star) {
  const WarmStart& warm = core.warm;
  if (!set_warm_basis(core.eps_lp, prob, eps_feasible, core.folding, warm.first_row_stat,
                      warm.first_col_stat))
    return LpOutcome::kInfeasible;  // no vertex to start from: the cold start serves
  const int rc = guarded_warm_up(core.eps_lp);
  if (rc == kGlpkLost) {
    lost_problem();
    core.failure = "internal error of the LP solver";
    return LpOutcome::kFailure;
  }
  core.stats.eps_warm_feasible = rc == 0 && glp_get_prim_stat(core.eps_lp) == GLP_FEAS;
  const Run run = run_simplex(core, core.eps_lp, Tolerance::kNormal, true);
  if (!core.warm.usable()) return LpOutcome::kFailure;
  if (eps_answer(core, B, run, x, eps_star)) return LpOutcome::kOptimal;
  glp_std_basis(core.eps_lp);
  return LpOutcome::kInfeasible;
}

}  // namespace

LpOutcome eps_by_lp(GlpkCore& core, const EpsBounds& B, double eps_feasible, double& eps_star) {
  GlpkStats& stats = core.stats;
  EpsProblem prob;
  if (!build_eps_problem(core, B, eps_feasible, prob)) {
    ++stats.infeasible;
    return LpOutcome::kInfeasible;
  }
  quiet_glpk();
  if (core.eps_lp == nullptr) core.eps_lp = glp_create_prob();
  load_eps_problem(core.eps_lp, prob);
  const int n = core.n, e = n + 1;
  std::vector<double> ref = one_based(e, 1.0);
  for (int q = 1; q <= n; ++q) at(ref, q) = bound_reference(at(prob.lo, q), at(prob.hi, q));
  scale_eps_problem(core.eps_lp, prob, ref);

  ColVec x;
  // From the first solve's vertex when there is one; should that run not
  // give an accepted answer, from the standard basis as without it.
  if (eps_feasible > 0.0 && core.warm.first_optimal()) {
    const LpOutcome warm = warm_run(core, B, prob, eps_feasible, x, eps_star);
    if (warm == LpOutcome::kOptimal) {
      stats.eps_path = EpsPath::kLpWarm;
      return warm;
    }
    if (warm == LpOutcome::kFailure) {
      ++stats.failures;
      return warm;
    }
  }
  const Run run = run_simplex(core, core.eps_lp, Tolerance::kNormal);
  Rung rung = Rung::kFirst;
  const LpOutcome out = solve_with_rescue(
      core, core.eps_lp, run, [&](Run r) { return eps_answer(core, B, r, x, eps_star); },
      [&] {
        // The failed answer's own values as the reference values.
        for (int q = 1; q <= n; ++q)
          at(ref, q) = solution_reference(x(q), at(prob.lo, q), at(prob.hi, q));
        at(ref, e) = solution_reference(eps_star, 0.0, 1.0);
        scale_eps_problem(core.eps_lp, prob, ref);
      },
      rung);
  if (out == LpOutcome::kOptimal)
    stats.eps_path = rung == Rung::kFirst    ? EpsPath::kLpCold
                     : rung == Rung::kRescue ? EpsPath::kLpRescue
                                             : EpsPath::kLpExact;
  return out;
}

}  // namespace kavir
