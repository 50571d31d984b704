#include "optimize/lp_scaling.h"

#include <algorithm>
#include <cmath>

namespace kavir {

double bound_reference(double lo, double hi) {
  const bool has_lo = std::isfinite(lo) && lo != 0.0, has_hi = std::isfinite(hi) && hi != 0.0;
  const double a = has_lo ? std::abs(lo) : 0.0, b = has_hi ? std::abs(hi) : 0.0;
  if (has_lo && has_hi && (lo > 0.0) == (hi > 0.0)) return std::sqrt(a) * std::sqrt(b);
  const double big = std::max(a, b);
  return big > 0.0 ? big : 1.0;
}

double solution_reference(double x, double lo, double hi) {
  const double floor = kSolutionFloor * bound_reference(lo, hi);
  return std::isfinite(x) ? std::max(std::abs(x), floor) : bound_reference(lo, hi);
}

std::vector<double> row_factors(int n, const std::vector<int>& col_start,
                                const std::vector<int>& row_index, const std::vector<double>& value,
                                const RowFolding& f, const std::vector<double>& col_ref) {
  std::vector<double> largest(static_cast<size_t>(f.kept) + 1, 0.0);
  for (int q = 1; q <= n; ++q)
    for (int k = col_start[static_cast<size_t>(q)]; k < col_start[static_cast<size_t>(q) + 1];
         ++k) {
      const int r = f.kept_row[static_cast<size_t>(row_index[static_cast<size_t>(k)])];
      if (r == 0) continue;
      const double t = std::abs(value[static_cast<size_t>(k)] * col_ref[static_cast<size_t>(q)]);
      largest[static_cast<size_t>(r)] = std::max(largest[static_cast<size_t>(r)], t);
    }
  // A term that overflowed or vanished leaves the row unscaled rather than
  // giving the solver an infinite or zero factor.
  std::vector<double> factor(largest.size(), 1.0);
  for (size_t r = 1; r < largest.size(); ++r)
    if (largest[r] > 0.0 && std::isfinite(largest[r]) && std::isfinite(1.0 / largest[r]))
      factor[r] = 1.0 / largest[r];
  return factor;
}

}  // namespace kavir
