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
// needs). Each step is a solve from the basis of the previous one.
//
// Each step is a dual simplex run from the basis of the previous one, far
// cheaper than the problem over (x, eps) (glpk_eps_star.cpp), whose 930 rows
// and dense eps column cost about twice as much per iteration. Measured on
// 50 bodies, 10 eigenvectors, KIND 2, eps* 0: one step from the first
// solve's basis, 492 iterations and 30 ms, against 457 primal iterations
// and 35 ms for the problem over (x, eps) from the same vertex.
#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "optimize/glpk_solver.h"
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

}  // namespace

// Bounds of GLPK's variables (rows 1..glpk_rows_, then columns 1..n_) at
// eps. False when a folded row cannot be met at eps.
bool GlpkSolver::variable_bounds(const EpsBounds& B, double eps, std::vector<double>& lo,
                                 std::vector<double>& hi) {
  BoundVec BL, BU;
  bounds_at(B, n_ + nclin_, eps, BL, BU);
  std::vector<double> clo, chi;
  if (!folded_bounds(folding_, n_, nclin_, BL, BU, clo, chi)) return false;
  const size_t m = static_cast<size_t>(glpk_rows_);
  lo.assign(m + static_cast<size_t>(n_) + 1, 0.0);
  hi.assign(lo.size(), 0.0);
  for (int r = 1; r <= nclin_; ++r) {
    const int kept = folding_.kept_row[static_cast<size_t>(r)];
    if (kept == 0) continue;
    lo[static_cast<size_t>(kept)] = BL(n_ + r);
    hi[static_cast<size_t>(kept)] = BU(n_ + r);
  }
  for (int q = 1; q <= n_; ++q) {
    lo[m + static_cast<size_t>(q)] = clo[static_cast<size_t>(q)];
    hi[m + static_cast<size_t>(q)] = chi[static_cast<size_t>(q)];
  }
  return true;
}

double GlpkSolver::proof_bound(const EpsBounds& B, double eps, double eps_hi) {
  if (!glp_bf_exists(lp_) && glp_factorize(lp_) != 0) return eps;
  const int m = glpk_rows_;
  std::vector<double> lo, hi;
  if (!variable_bounds(B, eps, lo, hi)) return eps;
  // The infeasible basic variables, most infeasible first (relative to the
  // size of the bound).
  struct Candidate {
    double amount;
    int k;
    bool below;
  };
  std::vector<Candidate> cands;
  for (int k = 1; k <= m + n_; ++k) {
    const bool row = k <= m;
    if ((row ? glp_get_row_stat(lp_, k) : glp_get_col_stat(lp_, k - m)) != GLP_BS) continue;
    const double v = row ? glp_get_row_prim(lp_, k) : glp_get_col_prim(lp_, k - m);
    const double l = lo[static_cast<size_t>(k)], h = hi[static_cast<size_t>(k)];
    if (v < l) cands.push_back({(l - v) / std::max(1.0, std::abs(l)), k, true});
    if (v > h) cands.push_back({(v - h) / std::max(1.0, std::abs(h)), k, false});
  }
  std::sort(cands.begin(), cands.end(),
            [](const Candidate& a, const Candidate& b) { return a.amount > b.amount; });
  if (cands.size() > kMaxProofs) cands.resize(kMaxProofs);

  std::vector<int> ind(static_cast<size_t>(m + n_) + 1);
  std::vector<double> val(ind.size());
  double best = eps;
  for (const Candidate& c : cands) {
    const int len = glp_eval_tab_row(lp_, c.k, ind.data(), val.data());
    // g at e: the margin of the proof; +inf when a helping side is free.
    auto margin = [&](double e) {
      std::vector<double> l, h;
      if (!variable_bounds(B, e, l, h)) return -kNoUpper;  // a folded row fails: still no point
      double reach = 0.0;
      for (int t = 1; t <= len; ++t) {
        const size_t j = static_cast<size_t>(ind[static_cast<size_t>(t)]);
        const double a = val[static_cast<size_t>(t)];
        const double side = (a > 0.0) == c.below ? h[j] : l[j];
        if (!std::isfinite(side)) return kNoUpper;
        reach += a * side;
      }
      const size_t k = static_cast<size_t>(c.k);
      return c.below ? reach - l[k] : h[k] - reach;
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

LpOutcome GlpkSolver::eps_by_steps(const EpsBounds& B, double eps_floor, double eps_hi,
                                   double& eps_star) {
  LpOutcome result = LpOutcome::kFailure;
  double eps = std::min(eps_floor, eps_hi);
  BoundVec BL, BU;
  ColVec x;
  RowVec act;
  for (int step = 0; step < kMaxSteps; ++step) {
    ++stats_.solves;
    ++stats_.eps_steps;
    bounds_at(B, n_ + nclin_, eps, BL, BU);
    bool ordered = true;
    for (int k = 1; k <= n_ + nclin_; ++k) ordered = ordered && BL(k) <= BU(k);
    // Crossed bounds give no tableau row to learn from: the problem over
    // (x, eps) answers.
    if (!ordered || !set_bounds(BL, BU)) break;
    const Run run = run_simplex(Tolerance::kNormal);
    if (!usable_) return LpOutcome::kFailure;  // GLPK's problem is gone
    if (run == Run::kOptimal) {
      if (accepted(run, BL, BU, x, act)) {
        eps_star = eps;
        result = LpOutcome::kOptimal;
        stats_.eps_path = EpsPath::kStepSolve;
      }
      break;
    }
    if (run != Run::kInfeasible) break;
    ++stats_.infeasible;
    const double next = std::min(proof_bound(B, eps, eps_hi), eps_hi);
    if (!(next > eps)) break;
    if (next >= eps_hi) {
      eps_star = eps_hi;  // the first solve had a feasible point there
      result = LpOutcome::kOptimal;
      stats_.eps_path = EpsPath::kStepProof;
      break;
    }
    eps = next;
  }
  return result;
}

}  // namespace kavir
