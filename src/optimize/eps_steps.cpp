// eps* from solves of the loaded LP itself, each eps found from the proof
// of infeasibility of the solve before it.
//
// The dual simplex ends a solve without a feasible point at a basis where a
// basic variable x_k lies outside its bounds and its tableau row
//   x_k = sum_j alpha_j x_j   (x_j nonbasic)
// cannot bring it back: even with every x_j at the bound that helps most,
// x_k stays below its lower bound (or above its upper one). That row is a
// proof of infeasibility, and since every bound is a function of eps, so is
// its margin
//   g(eps) = max_{x_j within their bounds at eps} sum_j alpha_j x_j - lo_k(eps)
// (mirrored for the upper bound). Bands only widen as eps grows, so g does
// not decrease, and no eps with g(eps) < 0 has a feasible point. The search
// starts at eps = 0 and moves to the eps where the best proof of the last
// solve runs out, until a solve there has a feasible point: that eps is
// eps*, as the solver decides feasibility (which is what the bisection
// needs). Each step is a dual simplex run from the basis of the previous
// one, far cheaper than the problem over (x, eps) with its extra rows and
// dense eps column (docs/measurements.md, "The LP adapter").
#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "optimize/eps_search.h"
#include "optimize/glpk_util.h"
#include "optimize/lp_fold.h"

namespace kavir {

namespace {

// Steps before the search gives up (the problem over (x, eps) then
// answers): each step passes a proof of infeasibility for good, so a search
// that needs more is creeping along by rounding.
constexpr int kMaxSteps = 30;

// Basic variables whose tableau rows are tried as proofs in a step: the
// most infeasible ones.
constexpr size_t kMaxProofs = 8;

// Bisection steps on g: the root to about 1e-16 relative of eps_hi.
constexpr int kRootSteps = 60;

// Bounds of GLPK's variables (rows 1..core.rows, then columns 1..n as
// core.rows + q) at eps. False when a folded row cannot be met at eps.
bool variable_bounds(const GlpkCore& core, const EpsBounds& B, double eps, std::vector<double>& lo,
                     std::vector<double>& hi) {
  const int n = core.n, m = core.rows;
  BoundVec BL, BU;
  bounds_at(B, n + core.nclin, eps, BL, BU);
  std::vector<double> clo, chi;
  if (!folded_bounds(core.folding, n, core.nclin, BL, BU, clo, chi)) return false;
  lo = one_based(m + n, 0.0);
  hi = lo;
  for (int r = 1; r <= core.nclin; ++r) {
    const int kept = at(core.folding.kept_row, r);
    if (kept == 0) continue;
    at(lo, kept) = BL(n + r);
    at(hi, kept) = BU(n + r);
  }
  for (int q = 1; q <= n; ++q) {
    at(lo, m + q) = at(clo, q);
    at(hi, m + q) = at(chi, q);
  }
  return true;
}

// An infeasible basic variable k of GLPK's problem (as variable_bounds
// numbers them), below its lower bound or above its upper one.
struct Candidate {
  double amount;  // relative to the size of the bound
  int k;
  bool below;
};

// The infeasible basic variables of the current basis, most infeasible
// first, at most kMaxProofs.
std::vector<Candidate> candidates(const GlpkCore& core, const std::vector<double>& lo,
                                  const std::vector<double>& hi) {
  const int m = core.rows;
  glp_prob* lp = core.lp;
  std::vector<Candidate> cands;
  for (int k = 1; k <= m + core.n; ++k) {
    const bool row = k <= m;
    if ((row ? glp_get_row_stat(lp, k) : glp_get_col_stat(lp, k - m)) != GLP_BS) continue;
    const double v = row ? glp_get_row_prim(lp, k) : glp_get_col_prim(lp, k - m);
    const double l = at(lo, k), h = at(hi, k);
    // Relative to the bound's size, at least 1 (no division by 0).
    if (v < l) cands.push_back({(l - v) / std::max(1.0, std::abs(l)), k, true});
    if (v > h) cands.push_back({(v - h) / std::max(1.0, std::abs(h)), k, false});
  }
  std::sort(cands.begin(), cands.end(),
            [](const Candidate& a, const Candidate& b) { return a.amount > b.amount; });
  if (cands.size() > kMaxProofs) cands.resize(kMaxProofs);
  return cands;
}

// The largest eps up to eps_hi at which a tableau row of the current basis
// still proves the bounds of B at that eps infeasible; eps when none does
// at eps.
double proof_bound(const GlpkCore& core, const EpsBounds& B, double eps, double eps_hi) {
  glp_prob* lp = core.lp;
  if (!glp_bf_exists(lp) && glp_factorize(lp) != 0) return eps;
  std::vector<double> lo, hi;
  if (!variable_bounds(core, B, eps, lo, hi)) return eps;
  std::vector<int> ind = one_based(core.rows + core.n, 0);
  std::vector<double> val(ind.size());
  double best = eps;
  for (const Candidate& c : candidates(core, lo, hi)) {
    const int len = glp_eval_tab_row(lp, c.k, ind.data(), val.data());
    // g at e: the margin of the proof; +inf when a helping side is free.
    auto margin = [&](double e) {
      std::vector<double> l, h;
      if (!variable_bounds(core, B, e, l, h))
        return -kNoUpper;  // a folded row fails: still no point
      double reach = 0.0;
      for (int t = 1; t <= len; ++t) {
        const int j = at(ind, t);
        const double a = at(val, t);
        const double side = (a > 0.0) == c.below ? at(h, j) : at(l, j);
        if (!std::isfinite(side)) return kNoUpper;
        reach += a * side;
      }
      return c.below ? reach - at(l, c.k) : at(h, c.k) - reach;
    };
    if (!(margin(eps) < 0.0) || !(margin(eps_hi) >= 0.0)) continue;
    double a = eps, b = eps_hi;  // g(a) < 0 <= g(b)
    for (int s = 0; s < kRootSteps && b - a > 1e-16 * b; ++s) {
      const double mid = 0.5 * (a + b);
      if (margin(mid) < 0.0)
        a = mid;
      else
        b = mid;
    }
    best = std::max(best, b);
  }
  return best;
}

}  // namespace

LpOutcome eps_by_steps(GlpkCore& core, const EpsBounds& B, double eps_floor, double eps_hi,
                       double& eps_star) {
  GlpkStats& stats = core.stats;
  const int count = core.n + core.nclin;
  LpOutcome result = LpOutcome::kFailure;
  double eps = std::min(eps_floor, eps_hi);
  BoundVec BL, BU;
  ColVec x;
  RowVec act;
  for (int step = 0; step < kMaxSteps; ++step) {
    ++stats.solves;
    ++stats.eps_steps;
    bounds_at(B, count, eps, BL, BU);
    bool ordered = true;
    for (int k = 1; k <= count; ++k) ordered = ordered && BL(k) <= BU(k);
    // Crossed bounds give no tableau row to learn from: the problem over
    // (x, eps) answers.
    if (!ordered || !set_bounds(core, BL, BU)) break;
    const Run run = run_simplex(core, core.lp, Tolerance::kNormal);
    if (!core.warm.usable()) return LpOutcome::kFailure;  // GLPK's problem is gone
    if (run == Run::kOptimal) {
      if (accepted(core, run, BL, BU, x, act)) {
        eps_star = eps;
        result = LpOutcome::kOptimal;
        stats.eps_path = EpsPath::kStepSolve;
      }
      break;
    }
    if (run != Run::kInfeasible) break;
    ++stats.infeasible;
    const double next = std::min(proof_bound(core, B, eps, eps_hi), eps_hi);
    if (!(next > eps)) break;
    if (next >= eps_hi) {
      eps_star = eps_hi;  // the first solve had a feasible point there
      result = LpOutcome::kOptimal;
      stats.eps_path = EpsPath::kStepProof;
      break;
    }
    eps = next;
  }
  return result;
}

}  // namespace kavir
