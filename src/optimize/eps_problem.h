// The LP over (x, eps) whose optimum is eps*: the loaded LP with eps as a
// further variable, to be minimised.
//
// Every bound of the mass fit is affine in eps or constant, except the lower
// bound of a stiffness row, max(0, a - b eps), which is the pair of
// conditions ">= 0" and ">= a - b eps". Each row r of the loaded LP thus
// becomes up to three rows over (x, eps), its pieces:
//   A_r x - lo1 eps >= lo0,   A_r x - hi1 eps <= hi0,   A_r x >= floor,
// one piece lo0 <= A_r x - lo1 eps <= hi0 when both slopes are equal. Parts
// that do not involve eps and bound a single column are folded into that
// column's bounds, as in the solves of the pass (lp_fold.h).
#pragma once

#include <vector>

#include "optimize/glpk_core.h"

struct glp_prob;

namespace kavir {

// Which bound of its row a piece carries.
enum class Side { kLower, kUpper, kBoth, kFloor };

// One row of the problem over (x, eps): A_r x + c eps within [lo, hi].
struct Piece {
  int row;  // row of the loaded LP
  Side side;
  double c, lo, hi;
};

struct EpsProblem {
  int n = 0;                                // columns of x; column n + 1 is eps
  std::vector<Piece> pieces;                // the rows, in order
  std::vector<std::vector<int>> pieces_of;  // per row of the loaded LP: its pieces (1-based)
  std::vector<double> lo, hi;               // column bounds 1..n + 1, folded parts in
  // The matrix by columns (1-based, as lp_scaling.h takes it): the loaded
  // LP's coefficients for each piece of their row, then the eps column.
  std::vector<int> col_start, row_index;
  std::vector<double> value;
  int rows() const { return static_cast<int>(pieces.size()); }
};

// The problem for the bounds B of the loaded LP of core, with eps at most
// eps_hi (> 0; else unbounded above). False when no eps gives a feasible
// point: a row without coefficients whose band excludes 0, or folded bounds
// of a column that cross beyond rounding.
bool build_eps_problem(const GlpkCore& core, const EpsBounds& B, double eps_hi, EpsProblem& p);

// Sets the basis of the problem over (x, eps) in lp from the basis
// row_stat/col_stat of the loaded LP's first solve, which ended optimal at
// eps, so that the vertex stays the same. False when a status has no
// counterpart (the cold start then serves).
bool set_warm_basis(glp_prob* lp, const EpsProblem& prob, double eps, const RowFolding& folding,
                    const std::vector<int>& row_stat, const std::vector<int>& col_stat);

}  // namespace kavir
