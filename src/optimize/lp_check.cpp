#include "optimize/lp_check.h"

#include <algorithm>
#include <cmath>

namespace kavir {

bool within_band(double v, double lo, double hi, double scale) {
  if (std::isnan(v)) return false;
  double size = std::abs(scale);
  if (std::isfinite(lo)) size = std::max(size, std::abs(lo));
  if (std::isfinite(hi)) size = std::max(size, std::abs(hi));
  const double tol = kBoundTolerance * size;
  return v >= lo - tol && v <= hi + tol;
}

bool solution_within_bounds(int n, int nclin, const BoundVec& BL, const BoundVec& BU,
                            const ColVec& x, const RowVec& act, const RowVec& rowscale) {
  for (int q = 1; q <= n; ++q)
    if (!within_band(x(q), BL(q), BU(q), 0.0)) return false;
  for (int r = 1; r <= nclin; ++r)
    if (!within_band(act(r), BL(n + r), BU(n + r), rowscale(r))) return false;
  return true;
}

}  // namespace kavir
