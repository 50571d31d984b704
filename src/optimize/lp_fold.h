// Rows of the LP that the simplex solver does not need to see.
//
// A row with a single nonzero coefficient a at column q only bounds that
// column: lo <= a x(q) <= hi is the same as a bound on x(q) (lo/a .. hi/a
// for a > 0, hi/a .. lo/a for a < 0), so it is folded into the column's
// bounds. A row with no nonzero coefficient limits nothing; it only decides
// whether the LP has a feasible point at all (0 must lie in its band). The
// per-body stiffness rows are of the first kind, and of the second where a
// node has no stiffness; leaving them out makes the basis 4 rows per body
// smaller. Their activities are computed from the solution like every other
// row's, and the solution is checked against their own bounds.
#pragma once

#include <vector>

#include "optimize/lp_data.h"

namespace kavir {

struct RowFolding {
  // Per row r = 1..nclin (entry 0 unused): the row's number in the reduced
  // problem, or 0 when the row is left out; for a row with one nonzero its
  // column and coefficient, else column 0.
  std::vector<int> kept_row;
  std::vector<int> single_col;
  std::vector<double> single_coef;
  int kept = 0;  // rows of the reduced problem
};

// Classifies rows 1..nclin from the matrix by columns (GLPK-style 1-based
// arrays: the nonzeros of column q are entries col_start[q] ..
// col_start[q+1]-1 of row_index and value, all finite).
RowFolding fold_rows(int n, int nclin, const std::vector<int>& col_start,
                     const std::vector<int>& row_index, const std::vector<double>& value);

// Column bounds lo/hi(1..n) (entry 0 unused) from BL/BU(1..n) with the
// folded rows' bounds BL/BU(n + r) intersected in. False when a left-out row
// cannot be met: a row without coefficients whose band excludes 0, or a
// folded bound that leaves the column no value. Bounds must be usable (no
// NaN, no lower +inf, no upper -inf) and ordered; the results are too.
bool folded_bounds(const RowFolding& f, int n, int nclin, const BoundVec& BL, const BoundVec& BU,
                   std::vector<double>& lo, std::vector<double>& hi);

}  // namespace kavir
