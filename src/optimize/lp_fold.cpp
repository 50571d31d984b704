#include "optimize/lp_fold.h"

#include <algorithm>
#include <cmath>

#include "optimize/lp_check.h"

namespace kavir {

RowFolding fold_rows(int n, int nclin, const std::vector<int>& col_start,
                     const std::vector<int>& row_index, const std::vector<double>& value) {
  RowFolding f;
  const size_t rows = static_cast<size_t>(nclin) + 1;
  std::vector<int> count(rows, 0);
  f.single_col.assign(rows, 0);
  f.single_coef.assign(rows, 0.0);
  for (int q = 1; q <= n; ++q)
    for (int k = col_start[static_cast<size_t>(q)]; k < col_start[static_cast<size_t>(q) + 1];
         ++k) {
      const size_t r = static_cast<size_t>(row_index[static_cast<size_t>(k)]);
      ++count[r];
      f.single_col[r] = q;
      f.single_coef[r] = value[static_cast<size_t>(k)];
    }
  f.kept_row.assign(rows, 0);
  for (size_t r = 1; r < rows; ++r) {
    if (count[r] >= 2) {
      f.kept_row[r] = ++f.kept;
      f.single_col[r] = 0;
      f.single_coef[r] = 0.0;
    }
  }
  return f;
}

namespace {

// Bounds that cross by no more than this fraction of their size count as
// one point: a folded bound lo/a or hi/a is rounded, and a column bound
// equal to it must not make the LP infeasible. Far below the tolerance of
// the solution check (kBoundTolerance), so the point meets both bounds.
constexpr double kCrossTolerance = 1e-12;

}  // namespace

bool folded_bounds(const RowFolding& f, int n, int nclin, const BoundVec& BL, const BoundVec& BU,
                   std::vector<double>& lo, std::vector<double>& hi) {
  lo.assign(static_cast<size_t>(n) + 1, 0.0);
  hi.assign(static_cast<size_t>(n) + 1, 0.0);
  for (int q = 1; q <= n; ++q) {
    lo[static_cast<size_t>(q)] = BL(q);
    hi[static_cast<size_t>(q)] = BU(q);
  }
  for (int r = 1; r <= nclin; ++r) {
    const size_t rr = static_cast<size_t>(r);
    if (f.kept_row[rr] != 0) continue;
    const double rlo = BL(n + r), rhi = BU(n + r);
    const int q = f.single_col[rr];
    if (q == 0) {
      // No coefficient: the activity is 0, checked as the solution will be.
      if (!within_band(0.0, rlo, rhi, 0.0)) return false;
      continue;
    }
    // lo <= a x <= hi as a bound on x; the sides swap for a < 0. Infinite
    // sides stay infinite (no bound); a finite side that overflows becomes
    // an infinite one, which on the wrong side means no feasible value.
    const double a = f.single_coef[rr];
    const double xlo = a > 0.0 ? rlo / a : rhi / a;
    const double xhi = a > 0.0 ? rhi / a : rlo / a;
    if ((std::isinf(xlo) && xlo > 0.0) || (std::isinf(xhi) && xhi < 0.0)) return false;
    const size_t qq = static_cast<size_t>(q);
    lo[qq] = std::max(lo[qq], xlo);
    hi[qq] = std::min(hi[qq], xhi);
  }
  for (int q = 1; q <= n; ++q) {
    const size_t qq = static_cast<size_t>(q);
    if (lo[qq] <= hi[qq]) continue;
    const double size = std::max(std::abs(lo[qq]), std::abs(hi[qq]));
    if (lo[qq] - hi[qq] > kCrossTolerance * size) return false;
    lo[qq] = hi[qq];
  }
  return true;
}

}  // namespace kavir
