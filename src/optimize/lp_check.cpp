#include "optimize/lp_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kavir {

namespace {

double tolerance(double lo, double hi, double scale) {
  double size = std::abs(scale);
  if (std::isfinite(lo)) size = std::max(size, std::abs(lo));
  if (std::isfinite(hi)) size = std::max(size, std::abs(hi));
  return kBoundTolerance * size;
}

// How far v lies outside [lo, hi] in multiples of the tolerance (0 inside,
// infinite for a NaN or a zero tolerance that is passed).
double excess(double v, double lo, double hi, double scale) {
  if (std::isnan(v)) return INFINITY;
  const double out = std::max(lo - v, v - hi);
  if (!(out > 0.0)) return 0.0;
  const double tol = tolerance(lo, hi, scale);
  return tol > 0.0 ? out / tol : INFINITY;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

bool within_band(double v, double lo, double hi, double scale) {
  if (std::isnan(v)) return false;
  const double tol = tolerance(lo, hi, scale);
  return v >= lo - tol && v <= hi + tol;
}

Shortfall worst_shortfall(int n, int nclin, const BoundVec& BL, const BoundVec& BU, const ColVec& x,
                          const RowVec& act, const RowVec& rowscale) {
  Shortfall worst;
  double most = 1.0;  // only a miss beyond the tolerance counts
  for (int q = 1; q <= n; ++q) {
    const double e = excess(x(q), BL(q), BU(q), 0.0);
    if (e > most) {
      most = e;
      worst = {false, q, x(q), BL(q), BU(q)};
    }
  }
  for (int r = 1; r <= nclin; ++r) {
    const double e = excess(act(r), BL(n + r), BU(n + r), rowscale(r));
    if (e > most) {
      most = e;
      worst = {true, r, act(r), BL(n + r), BU(n + r)};
    }
  }
  return worst;
}

std::string describe(const Shortfall& s) {
  if (s.index == 0) return "every bound holds";
  return std::string(s.row ? "row " : "variable ") + std::to_string(s.index) +
         (s.row ? ": activity " : ": value ") + number(s.value) + " outside [" + number(s.lo) +
         ", " + number(s.hi) + "]";
}

}  // namespace kavir
