#include "optimize/eps_problem.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>

#include "optimize/glpk_util.h"
#include "optimize/lp_check.h"

namespace kavir {

namespace {

// Bounds that cross by no more than this fraction of their size count as
// one point, as for the folded rows of the solves (lp_fold.cpp).
constexpr double kCrossTolerance = 1e-12;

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

// The pieces of every row of B; a piece without eps on a folded row of one
// column narrows that column's bounds instead. False when a row without
// coefficients cannot be met.
bool add_pieces(const GlpkCore& core, const EpsBounds& B, EpsProblem& prob) {
  const RowFolding& folding = core.folding;
  std::vector<double>& lo = prob.lo;
  std::vector<double>& hi = prob.hi;
  bool infeasible = false;
  auto add = [&](int r, Side side, double c, double l, double h) {
    if (!std::isfinite(l) && !std::isfinite(h)) return;
    if (c == 0.0 && at(folding.kept_row, r) == 0) {
      const int q = at(folding.single_col, r);
      if (q == 0) {
        // No coefficient: the activity is 0, whatever eps is.
        if (!within_band(0.0, l, h, 0.0)) infeasible = true;
        return;
      }
      // a x(q) within [l, h] as a bound on x(q); the sides swap for a < 0.
      const double a = at(folding.single_coef, r);  // != 0: a folded row's coefficient
      const double xl = a > 0.0 ? l / a : h / a, xh = a > 0.0 ? h / a : l / a;
      at(lo, q) = std::max(at(lo, q), xl);
      at(hi, q) = std::min(at(hi, q), xh);
      return;
    }
    prob.pieces.push_back({r, side, c, l, h});
  };
  for (int r = 1; r <= core.nclin; ++r) {
    const int k = core.n + r;
    if (B.lo1(k) == B.hi1(k)) {
      add(r, Side::kBoth, -B.lo1(k), B.lo0(k), B.hi0(k));
    } else {
      add(r, Side::kLower, -B.lo1(k), B.lo0(k), kNoUpper);
      add(r, Side::kUpper, -B.hi1(k), kNoLower, B.hi0(k));
    }
    add(r, Side::kFloor, 0.0, B.floor(k), kNoUpper);
  }
  return !infeasible;
}

// False for an overflowed folded bound on the wrong side, or bounds that
// cross beyond rounding: no eps helps. Bounds that cross within rounding
// become one point.
bool settle_columns(EpsProblem& prob) {
  for (int q = 1; q <= prob.n; ++q) {
    double& lo = at(prob.lo, q);
    double& hi = at(prob.hi, q);
    if (std::isnan(lo) || std::isnan(hi) || (std::isinf(lo) && lo > 0.0) ||
        (std::isinf(hi) && hi < 0.0))
      return false;
    if (lo <= hi) continue;
    const double size = std::max(std::abs(lo), std::abs(hi));
    if (lo - hi > kCrossTolerance * size) return false;
    lo = hi;
  }
  return true;
}

void piece_matrix(const GlpkCore& core, EpsProblem& prob) {
  prob.pieces_of.assign(static_cast<size_t>(core.nclin) + 1, {});
  for (int p = 1; p <= prob.rows(); ++p) at(prob.pieces_of, prob.pieces[p - 1].row).push_back(p);
  prob.col_start.assign(1, 0);
  prob.row_index.assign(1, 0);
  prob.value.assign(1, 0.0);
  for (int q = 1; q <= prob.n; ++q) {
    prob.col_start.push_back(static_cast<int>(prob.row_index.size()));
    for (int k = at(core.col_start, q); k < at(core.col_start, q + 1); ++k)
      for (int p : at(prob.pieces_of, at(core.row_index, k))) {
        prob.row_index.push_back(p);
        prob.value.push_back(at(core.value, k));
      }
  }
  prob.col_start.push_back(static_cast<int>(prob.row_index.size()));
  for (int p = 1; p <= prob.rows(); ++p)
    if (prob.pieces[p - 1].c != 0.0) {
      prob.row_index.push_back(p);
      prob.value.push_back(prob.pieces[p - 1].c);
    }
  prob.col_start.push_back(static_cast<int>(prob.row_index.size()));
}

}  // namespace

bool build_eps_problem(const GlpkCore& core, const EpsBounds& B, double eps_hi, EpsProblem& prob) {
  const int n = core.n;
  prob = EpsProblem();
  prob.n = n;
  // Column bounds: the variable bounds (constant in eps), with the folded
  // parts intersected in; eps within [0, eps_hi].
  prob.lo = one_based(n + 1, 0.0);
  prob.hi = prob.lo;
  for (int q = 1; q <= n; ++q) {
    at(prob.lo, q) = B.lo0(q);
    at(prob.hi, q) = B.hi0(q);
  }
  at(prob.hi, n + 1) = eps_hi > 0.0 ? eps_hi : kNoUpper;
  if (!add_pieces(core, B, prob) || !settle_columns(prob)) return false;
  piece_matrix(core, prob);
  return true;
}

// A kept row at a bound has the piece that sets that bound at eps nonbasic,
// its other pieces basic; a column at its own bound stays there, one held by
// a folded row becomes basic with the folded row's piece nonbasic; eps is
// nonbasic at its upper bound eps. The count of basic variables is the
// number of pieces, since each nonbasic row or column of the loaded LP turns
// exactly one piece or column nonbasic.
bool set_warm_basis(glp_prob* lp, const EpsProblem& prob, double eps, const RowFolding& folding,
                    const std::vector<int>& row_stat, const std::vector<int>& col_stat) {
  const std::vector<Piece>& pieces = prob.pieces;
  const std::vector<std::vector<int>>& pieces_of = prob.pieces_of;
  const std::vector<double>&lo = prob.lo, &hi = prob.hi;
  const int n = static_cast<int>(col_stat.size()) - 1;
  const int nclin = static_cast<int>(folding.kept_row.size()) - 1;
  if (n < 1 || static_cast<int>(lo.size()) < n + 2 ||
      static_cast<int>(row_stat.size()) <= folding.kept ||
      static_cast<int>(pieces_of.size()) <= nclin)
    return false;
  const int rows = prob.rows();
  std::vector<int> pstat = one_based(rows, int{GLP_BS});
  auto kind_of_piece = [&](int p) {
    const Piece& pc = pieces[p - 1];
    return bound_kind(pc.lo, pc.hi);
  };
  // The piece of row r that sets its lower (upper) bound at eps: the
  // tightest of its pieces on that side; 0 when it has none.
  auto binding = [&](int r, bool lower) {
    int best = 0;
    double bound = 0.0;
    for (int p : at(pieces_of, r)) {
      const Piece& pc = pieces[p - 1];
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
    const int kept = at(folding.kept_row, r);
    if (kept == 0) continue;
    const int st = at(row_stat, kept);
    if (st == GLP_BS || st == GLP_NF) continue;
    const bool lower = st != GLP_NU;
    const int p = binding(r, lower);
    if (p == 0) return false;
    at(pstat, p) = at_bound(kind_of_piece(p), lower);
  }
  // Folded rows of one column that kept a piece with eps (the stiffness
  // rows): the column's bound from them at eps.
  std::vector<std::vector<int>> folded_of(static_cast<size_t>(n) + 1);
  for (int r = 1; r <= nclin; ++r) {
    const int q = at(folding.single_col, r);
    if (at(folding.kept_row, r) != 0 || q < 1 || q > n) continue;
    at(folded_of, q).push_back(r);
  }
  std::vector<int> cstat = one_based(n + 1, int{GLP_BS});
  for (int q = 1; q <= n; ++q) {
    const int st = at(col_stat, q);
    if (st == GLP_BS) continue;
    const int kind = bound_kind(at(lo, q), at(hi, q));
    if (st == GLP_NF) {
      if (kind != GLP_FR) return false;
      at(cstat, q) = GLP_NF;
      continue;
    }
    // NS counts as the lower bound; the folded-in constant pieces are in
    // lo/hi already.
    const bool lower = st != GLP_NU;
    const double own = lower ? at(lo, q) : at(hi, q);
    // The folded piece that sets the same side of x(q) most tightly: for a
    // coefficient a < 0 the sides of the row swap.
    int best = 0;
    bool best_lower = true;
    double bound = 0.0;
    for (int r : at(folded_of, q)) {
      const double a = at(folding.single_coef, r);
      if (a == 0.0) continue;
      const bool row_lower = (a > 0.0) == lower;
      for (int p : at(pieces_of, r)) {
        const Piece& pc = pieces[p - 1];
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
      at(cstat, q) = at_bound(kind, lower);
    } else if (best != 0) {
      at(pstat, best) = at_bound(kind_of_piece(best), best_lower);
    } else {
      return false;
    }
  }
  at(cstat, n + 1) = at_bound(bound_kind(0.0, eps), false);
  write_basis(lp, rows, n + 1, pstat, cstat);
  return true;
}

}  // namespace kavir
