// Whether a solution meets the bounds of the LP to a small relative
// tolerance: the acceptance test of every solve, whatever the solver says.
#pragma once

#include <string>

#include "optimize/lp_data.h"

namespace kavir {

// Relative tolerance of the check: a value may pass a bound by this fraction
// of the size of the quantity (the larger of its finite bounds and, for a
// row, the sum of the magnitudes of its terms).
constexpr double kBoundTolerance = 1e-6;

// True when lo - tol <= v <= hi + tol with tol = kBoundTolerance x
// max(|lo|, |hi|, scale) (infinite bounds count as absent, and as 0 in the
// size). False for a NaN.
bool within_band(double v, double lo, double hi, double scale);

// The bound that a solution misses by the largest multiple of its
// tolerance: a variable (row false, index q) or a row (row true, index r).
// index 0 when every bound holds.
struct Shortfall {
  bool row = false;
  int index = 0;
  double value = 0.0, lo = 0.0, hi = 0.0;
};
Shortfall worst_shortfall(int n, int nclin, const BoundVec& BL, const BoundVec& BU, const ColVec& x,
                          const RowVec& act, const RowVec& rowscale);

// "row 165: activity -0.0002 outside [0, 130]", "variable 7: value ...".
std::string describe(const Shortfall& s);

}  // namespace kavir
