// eps*, the smallest band parameter at which the loaded LP has a feasible
// point, by one LP with eps as a further variable.
//
// Every bound of the mass fit is affine in eps or constant, except the lower
// bound of a stiffness row, max(0, a - b eps), which is the pair of
// conditions ">= 0" and ">= a - b eps". Each row r of the loaded LP thus
// becomes up to three rows over (x, eps):
//   A_r x - lo1 eps >= lo0,   A_r x - hi1 eps <= hi0,   A_r x >= floor,
// one row lo0 <= A_r x - lo1 eps <= hi0 when both slopes are equal. Parts
// that do not involve eps and bound a single column are folded into that
// column's bounds, as in the solves of the pass (lp_fold.h). Then
//   minimise eps subject to those rows, the variable bounds and eps >= 0.
// The problem goes through the same unit scaling, bound check and rescue
// chain as every solve: the answer x must meet every bound of the LP at the
// eps found (lp_check.h).
//
// When the pass's first solve was optimal at eps_feasible, eps* is at most
// that, and that solve's vertex is a feasible point of this problem with
// eps = eps_feasible: its basis, carried over row by row (a row at a bound
// has the piece of that bound nonbasic, its other pieces basic; a column at
// a bound that came from a folded row is basic, with that row's piece
// nonbasic in its place) and eps nonbasic at its upper bound eps_feasible,
// starts the primal simplex. Measured on 50 bodies, 10 eigenvectors, KIND 2
// (about 930 rows here against 515 in the solves, the eps column dense): the
// cold dual simplex from the standard basis about 1000 iterations and 60 ms,
// the warm primal one 457 iterations and 35 ms. Both serve only when the
// search by solves of the loaded LP (glpk_eps_steps.cpp) does not settle.
#include <glpk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "optimize/glpk_guard.h"
#include "optimize/glpk_solver.h"
#include "optimize/lp_check.h"
#include "optimize/lp_scaling.h"

namespace kavir {

namespace {

// Bounds that cross by no more than this fraction of their size count as
// one point, as for the folded rows of the solves (lp_fold.cpp).
constexpr double kCrossTolerance = 1e-12;

int kind_of(double lo, double hi) {
  const bool has_lo = std::isfinite(lo), has_hi = std::isfinite(hi);
  if (has_lo && has_hi) return lo == hi ? GLP_FX : GLP_DB;
  if (has_lo) return GLP_LO;
  if (has_hi) return GLP_UP;
  return GLP_FR;
}

double or_zero(double v) {
  return std::isfinite(v) ? v : 0.0;
}

// Which bound of its row a piece carries.
enum class Side { kLower, kUpper, kBoth, kFloor };

// One row of the problem over (x, eps): A_r x + c eps within [lo, hi].
struct Piece {
  int row;  // row of the loaded LP
  Side side;
  double c, lo, hi;
};

// The bound a piece sets on A_r x at eps: lower (A_r x >= lo - c eps) or
// upper (A_r x <= hi - c eps); an absent side is infinite.
double piece_lower(const Piece& p, double eps) {
  return std::isfinite(p.lo) ? p.lo - p.c * eps : kNoLower;
}
double piece_upper(const Piece& p, double eps) {
  return std::isfinite(p.hi) ? p.hi - p.c * eps : kNoUpper;
}

// GLPK's status for a variable of the given kind at its lower or upper
// bound.
int at_bound(int kind, bool lower) {
  if (kind == GLP_FX) return GLP_NS;
  return lower ? GLP_NL : GLP_NU;
}

// Sets the basis of the problem over (x, eps) (rows: the pieces in order;
// columns 1..n, then eps) from the basis of the loaded LP's first solve,
// which ended optimal at eps. The
// vertex stays the same: a kept row at a bound has the piece that sets that
// bound at eps nonbasic, its other pieces basic; a column at its own bound
// stays there, one held by a folded row becomes basic with the folded row's
// piece nonbasic; eps is nonbasic at its upper bound eps. The count of
// basic variables is the number of pieces, since each nonbasic row or column
// of the loaded LP turns exactly one piece or column nonbasic. False when a
// status has no counterpart (the cold start then serves).
bool set_warm_basis(glp_prob* lp, const std::vector<Piece>& pieces,
                    const std::vector<std::vector<int>>& pieces_of, const std::vector<double>& lo,
                    const std::vector<double>& hi, double eps, const RowFolding& folding,
                    const std::vector<int>& row_stat, const std::vector<int>& col_stat) {
  const int n = static_cast<int>(col_stat.size()) - 1;
  const int nclin = static_cast<int>(folding.kept_row.size()) - 1;
  if (n < 1 || static_cast<int>(lo.size()) < n + 2 ||
      static_cast<int>(row_stat.size()) <= folding.kept ||
      static_cast<int>(pieces_of.size()) <= nclin)
    return false;
  const int rows = static_cast<int>(pieces.size());
  std::vector<int> pstat(static_cast<size_t>(rows) + 1, GLP_BS);
  auto kind_of_piece = [&](int p) {
    const Piece& pc = pieces[static_cast<size_t>(p) - 1];
    return kind_of(pc.lo, pc.hi);
  };
  // The piece of row r that sets its lower (upper) bound at eps: the
  // tightest of its pieces on that side; 0 when it has none.
  auto binding = [&](int r, bool lower) {
    int best = 0;
    double bound = 0.0;
    for (int p : pieces_of[static_cast<size_t>(r)]) {
      const Piece& pc = pieces[static_cast<size_t>(p) - 1];
      const double b = lower ? piece_lower(pc, eps) : piece_upper(pc, eps);
      if (!std::isfinite(b)) continue;
      if (best == 0 || (lower ? b > bound : b < bound)) {
        best = p;
        bound = b;
      }
    }
    return best;
  };
  for (int r = 1; r <= nclin; ++r) {
    const int kept = folding.kept_row[static_cast<size_t>(r)];
    if (kept == 0) continue;
    const int st = row_stat[static_cast<size_t>(kept)];
    if (st == GLP_BS || st == GLP_NF) continue;
    const bool lower = st != GLP_NU;
    const int p = binding(r, lower);
    if (p == 0) return false;
    pstat[static_cast<size_t>(p)] = at_bound(kind_of_piece(p), lower);
  }
  // Folded rows of one column that kept a piece with eps (the stiffness
  // rows): the column's bound from them at eps.
  std::vector<std::vector<int>> folded_of(static_cast<size_t>(n) + 1);
  for (int r = 1; r <= nclin; ++r) {
    const int q = folding.single_col[static_cast<size_t>(r)];
    if (folding.kept_row[static_cast<size_t>(r)] != 0 || q < 1 || q > n) continue;
    folded_of[static_cast<size_t>(q)].push_back(r);
  }
  std::vector<int> cstat(static_cast<size_t>(n) + 2, GLP_BS);
  for (int q = 1; q <= n; ++q) {
    const size_t qq = static_cast<size_t>(q);
    const int st = col_stat[qq];
    if (st == GLP_BS) continue;
    const int kind = kind_of(lo[qq], hi[qq]);
    if (st == GLP_NF) {
      if (kind != GLP_FR) return false;
      cstat[qq] = GLP_NF;
      continue;
    }
    // NS counts as the lower bound; the folded-in constant pieces are in
    // lo/hi already.
    const bool lower = st != GLP_NU;
    const double own = lower ? lo[qq] : hi[qq];
    // The folded piece that sets the same side of x(q) most tightly: for a
    // coefficient a < 0 the sides of the row swap.
    int best = 0;
    bool best_lower = true;
    double bound = 0.0;
    for (int r : folded_of[qq]) {
      const double a = folding.single_coef[static_cast<size_t>(r)];
      if (a == 0.0) continue;
      const bool row_lower = (a > 0.0) == lower;
      for (int p : pieces_of[static_cast<size_t>(r)]) {
        const Piece& pc = pieces[static_cast<size_t>(p) - 1];
        const double rb = row_lower ? piece_lower(pc, eps) : piece_upper(pc, eps);
        if (!std::isfinite(rb)) continue;
        const double b = rb / a;  // a != 0
        if (best == 0 || (lower ? b > bound : b < bound)) {
          best = p;
          best_lower = row_lower;
          bound = b;
        }
      }
    }
    const bool own_holds =
        std::isfinite(own) && (best == 0 || (lower ? own >= bound : own <= bound));
    if (own_holds) {
      cstat[qq] = at_bound(kind, lower);
    } else if (best != 0) {
      pstat[static_cast<size_t>(best)] = at_bound(kind_of_piece(best), best_lower);
    } else {
      return false;
    }
  }
  cstat[static_cast<size_t>(n) + 1] = at_bound(kind_of(0.0, eps), false);
  for (int p = 1; p <= rows; ++p) glp_set_row_stat(lp, p, pstat[static_cast<size_t>(p)]);
  for (int q = 1; q <= n + 1; ++q) glp_set_col_stat(lp, q, cstat[static_cast<size_t>(q)]);
  return true;
}

}  // namespace

LpOutcome GlpkSolver::min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                              double& eps_star) {
  ++stats_.solves;
  failure_.clear();
  eps_star = 0.0;
  stats_.eps_path = EpsPath::kNone;
  stats_.eps_steps = 0;
  stats_.eps_warm_feasible = false;
  if (eps_feasible == 0.0 && usable_) {  // feasible at 0
    stats_.eps_path = EpsPath::kZero;
    return LpOutcome::kOptimal;
  }
  if (!usable_) {
    failure_ = "the LP could not be loaded (a coefficient that is not a finite number)";
    ++stats_.failures;
    return LpOutcome::kFailure;
  }
  // By solves of the loaded LP from the first solve's basis when there is
  // one (glpk_eps_steps.cpp).
  if (eps_feasible > 0.0 && first_known_ && options_.eps_steps) {
    const LpOutcome out = eps_by_steps(B, std::max(0.0, eps_floor), eps_feasible, eps_star);
    if (out == LpOutcome::kOptimal) return out;
    if (!usable_) {
      ++stats_.failures;
      return LpOutcome::kFailure;
    }
    failure_.clear();
  }
  const int n = n_, nclin = nclin_;
  const int e = n + 1;  // the eps column

  // Column bounds: the variable bounds (constant in eps), with the folded
  // parts intersected in.
  std::vector<double> lo(static_cast<size_t>(n) + 2), hi(lo);
  for (int q = 1; q <= n; ++q) {
    lo[static_cast<size_t>(q)] = B.lo0(q);
    hi[static_cast<size_t>(q)] = B.hi0(q);
  }
  lo[static_cast<size_t>(e)] = 0.0;
  hi[static_cast<size_t>(e)] = eps_feasible > 0.0 ? eps_feasible : kNoUpper;

  std::vector<Piece> pieces;
  bool infeasible = false;
  auto add = [&](int r, Side side, double c, double l, double h) {
    if (!std::isfinite(l) && !std::isfinite(h)) return;
    const size_t rr = static_cast<size_t>(r);
    if (c == 0.0 && folding_.kept_row[rr] == 0) {
      const int q = folding_.single_col[rr];
      if (q == 0) {
        // No coefficient: the activity is 0, whatever eps is.
        if (!within_band(0.0, l, h, 0.0)) infeasible = true;
        return;
      }
      // a x(q) within [l, h] as a bound on x(q); the sides swap for a < 0.
      const double a = folding_.single_coef[rr];
      const double xl = a > 0.0 ? l / a : h / a, xh = a > 0.0 ? h / a : l / a;
      const size_t qq = static_cast<size_t>(q);
      lo[qq] = std::max(lo[qq], xl);
      hi[qq] = std::min(hi[qq], xh);
      return;
    }
    pieces.push_back({r, side, c, l, h});
  };
  for (int r = 1; r <= nclin; ++r) {
    const int k = n + r;
    if (B.lo1(k) == B.hi1(k)) {
      add(r, Side::kBoth, -B.lo1(k), B.lo0(k), B.hi0(k));
    } else {
      add(r, Side::kLower, -B.lo1(k), B.lo0(k), kNoUpper);
      add(r, Side::kUpper, -B.hi1(k), kNoLower, B.hi0(k));
    }
    add(r, Side::kFloor, 0.0, B.floor(k), kNoUpper);
  }
  // An overflowed folded bound on the wrong side, or bounds that cross
  // beyond rounding: no eps helps.
  for (int q = 1; q <= n && !infeasible; ++q) {
    const size_t qq = static_cast<size_t>(q);
    if (std::isnan(lo[qq]) || std::isnan(hi[qq]) || (std::isinf(lo[qq]) && lo[qq] > 0.0) ||
        (std::isinf(hi[qq]) && hi[qq] < 0.0)) {
      infeasible = true;
      break;
    }
    if (lo[qq] <= hi[qq]) continue;
    const double size = std::max(std::abs(lo[qq]), std::abs(hi[qq]));
    if (lo[qq] - hi[qq] > kCrossTolerance * size) infeasible = true;
    lo[qq] = hi[qq];
  }
  if (infeasible) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }

  // The matrix by columns (1-based, as lp_scaling.h takes it): the loaded
  // LP's coefficients for each piece of their row, then the eps column.
  std::vector<std::vector<int>> pieces_of(static_cast<size_t>(nclin) + 1);
  for (size_t p = 0; p < pieces.size(); ++p)
    pieces_of[static_cast<size_t>(pieces[p].row)].push_back(static_cast<int>(p) + 1);
  std::vector<int> col_start(1, 0), row_index(1, 0);
  std::vector<double> value(1, 0.0);
  for (int q = 1; q <= n; ++q) {
    col_start.push_back(static_cast<int>(row_index.size()));
    for (int k = col_start_[static_cast<size_t>(q)]; k < col_start_[static_cast<size_t>(q) + 1];
         ++k)
      for (int p : pieces_of[static_cast<size_t>(row_index_[static_cast<size_t>(k)])]) {
        row_index.push_back(p);
        value.push_back(value_[static_cast<size_t>(k)]);
      }
  }
  col_start.push_back(static_cast<int>(row_index.size()));
  for (size_t p = 0; p < pieces.size(); ++p)
    if (pieces[p].c != 0.0) {
      row_index.push_back(static_cast<int>(p) + 1);
      value.push_back(pieces[p].c);
    }
  col_start.push_back(static_cast<int>(row_index.size()));
  const int rows = static_cast<int>(pieces.size());
  RowFolding all;  // every row kept, in its own numbering
  all.kept = rows;
  all.kept_row.resize(static_cast<size_t>(rows) + 1);
  for (int r = 0; r <= rows; ++r) all.kept_row[static_cast<size_t>(r)] = r;

  quiet_glpk();
  if (eps_lp_ == nullptr) eps_lp_ = glp_create_prob();
  glp_erase_prob(eps_lp_);
  glp_set_obj_dir(eps_lp_, GLP_MIN);
  if (rows > 0) glp_add_rows(eps_lp_, rows);
  glp_add_cols(eps_lp_, e);
  for (int p = 1; p <= rows; ++p) {
    const Piece& pc = pieces[static_cast<size_t>(p) - 1];
    glp_set_row_bnds(eps_lp_, p, kind_of(pc.lo, pc.hi), or_zero(pc.lo), or_zero(pc.hi));
  }
  for (int q = 1; q <= e; ++q) {
    const double l = lo[static_cast<size_t>(q)], h = hi[static_cast<size_t>(q)];
    glp_set_col_bnds(eps_lp_, q, kind_of(l, h), or_zero(l), or_zero(h));
    const int len = col_start[static_cast<size_t>(q) + 1] - col_start[static_cast<size_t>(q)];
    glp_set_mat_col(eps_lp_, q, len, row_index.data() + col_start[static_cast<size_t>(q)] - 1,
                    value.data() + col_start[static_cast<size_t>(q)] - 1);
  }
  // Unit scale: every column by its reference value (eps by 1, being
  // dimensionless, or by the answer's own value in the rescue), every row
  // by its largest term, the one cost to 1.
  auto scale = [&](const std::vector<double>& ref) {
    const std::vector<double> f = row_factors(e, col_start, row_index, value, all, ref);
    for (int r = 1; r <= rows; ++r) glp_set_rii(eps_lp_, r, f[static_cast<size_t>(r)]);
    for (int q = 1; q <= e; ++q) glp_set_sjj(eps_lp_, q, ref[static_cast<size_t>(q)]);
    // ref(e) is a positive finite reference value, so the cost is finite.
    glp_set_obj_coef(eps_lp_, e, 1.0 / ref[static_cast<size_t>(e)]);
  };
  std::vector<double> ref(static_cast<size_t>(e) + 1, 1.0);
  for (int q = 1; q <= n; ++q)
    ref[static_cast<size_t>(q)] =
        bound_reference(lo[static_cast<size_t>(q)], hi[static_cast<size_t>(q)]);
  scale(ref);

  // The answer when the run is optimal and x meets every bound at the eps
  // found.
  ColVec x;
  RowVec act;
  auto answer = [&](Run run) {
    if (run != Run::kOptimal) return false;
    for (int q = 1; q <= n; ++q) x(q) = glp_get_col_prim(eps_lp_, q);
    eps_star = std::max(0.0, glp_get_col_prim(eps_lp_, e));
    BoundVec BL, BU;
    bounds_at(B, n + nclin, eps_star, BL, BU);
    activities(x, act);
    const Shortfall s = worst_shortfall(n, nclin, BL, BU, x, act, rowscale_);
    if (s.index == 0) return true;
    failure_ = describe(s);
    return false;
  };
  // From the first solve's vertex when there is one; should that run not
  // give an accepted answer, from the standard basis as without it.
  if (eps_feasible > 0.0 && first_known_ &&
      set_warm_basis(eps_lp_, pieces, pieces_of, lo, hi, eps_feasible, folding_, first_row_stat_,
                     first_col_stat_)) {
    const int rc = guarded_warm_up(eps_lp_);
    if (rc == kGlpkLost) {
      lost_problem();
      failure_ = "internal error of the LP solver";
      ++stats_.failures;
      return LpOutcome::kFailure;
    }
    stats_.eps_warm_feasible = rc == 0 && glp_get_prim_stat(eps_lp_) == GLP_FEAS;
    const Run warm = run_simplex_on(eps_lp_, Tolerance::kNormal, true);
    if (!usable_) {
      ++stats_.failures;
      return LpOutcome::kFailure;
    }
    if (answer(warm)) {
      stats_.eps_path = EpsPath::kLpWarm;
      return LpOutcome::kOptimal;
    }
    glp_std_basis(eps_lp_);
  }
  Run run = run_simplex_on(eps_lp_, Tolerance::kNormal);
  if (!usable_) {  // an internal GLPK error freed every problem
    ++stats_.failures;
    return LpOutcome::kFailure;
  }
  if (run == Run::kInfeasible) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }
  if (answer(run)) {
    stats_.eps_path = EpsPath::kLpCold;
    return LpOutcome::kOptimal;
  }

  // The rescue chain: scaled by the answer's own values with tightened
  // tolerances, then in exact arithmetic.
  ++stats_.rescues;
  if (run == Run::kOptimal) {
    for (int q = 1; q <= n; ++q)
      ref[static_cast<size_t>(q)] =
          solution_reference(x(q), lo[static_cast<size_t>(q)], hi[static_cast<size_t>(q)]);
    ref[static_cast<size_t>(e)] = solution_reference(eps_star, 0.0, 1.0);
    scale(ref);
  }
  run = run_simplex_on(eps_lp_, Tolerance::kRescue);
  if (!usable_) {
    ++stats_.failures;
    return LpOutcome::kFailure;
  }
  if (run == Run::kInfeasible) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }
  if (answer(run)) {
    stats_.eps_path = EpsPath::kLpRescue;
    return LpOutcome::kOptimal;
  }
  if (options_.exact) {
    run = run_exact_on(eps_lp_);
    if (!usable_) {
      ++stats_.failures;
      return LpOutcome::kFailure;
    }
    if (run == Run::kInfeasible) {
      ++stats_.infeasible;
      return LpOutcome::kInfeasible;
    }
    if (answer(run)) {
      stats_.eps_path = EpsPath::kLpExact;
      return LpOutcome::kOptimal;
    }
  }
  ++stats_.failures;
  return LpOutcome::kFailure;
}

}  // namespace kavir
