// Small pieces shared by the files of the GLPK adapter: 1-based arrays in
// GLPK's numbering, GLPK's bound kinds, basis statuses and simplex settings.
#pragma once

#include <glpk.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "optimize/glpk_solver.h"

namespace kavir {

// Entry i of an array in GLPK's 1-based numbering (entry 0 unused).
template <class T>
T& at(std::vector<T>& v, int i) {
  return v[static_cast<size_t>(i)];
}
template <class T>
const T& at(const std::vector<T>& v, int i) {
  return v[static_cast<size_t>(i)];
}

// An array for entries 1..count, entry 0 unused.
template <class T>
std::vector<T> one_based(int count, T fill) {
  return std::vector<T>(static_cast<size_t>(count) + 1, fill);
}

// GLPK's kind for ordered bounds (lo <= hi, no NaN); an infinite side is
// absent, so no infinity reaches GLPK.
inline int bound_kind(double lo, double hi) {
  const bool has_lo = std::isfinite(lo), has_hi = std::isfinite(hi);
  if (has_lo && has_hi) return lo == hi ? GLP_FX : GLP_DB;
  if (has_lo) return GLP_LO;
  if (has_hi) return GLP_UP;
  return GLP_FR;
}

// The value GLPK gets for an absent (infinite) side.
inline double finite_or_zero(double v) {
  return std::isfinite(v) ? v : 0.0;
}

// Bounds that can be used at all: no NaN, no lower bound of +inf, no upper
// bound of -inf.
inline bool usable_pair(double lo, double hi) {
  return !std::isnan(lo) && !std::isnan(hi) && !(std::isinf(lo) && lo > 0) &&
         !(std::isinf(hi) && hi < 0);
}

// The basis statuses of rows 1..rows and columns 1..cols of lp, and back.
inline void read_basis(glp_prob* lp, int rows, int cols, std::vector<int>& row_stat,
                       std::vector<int>& col_stat) {
  row_stat = one_based(rows, 0);
  col_stat = one_based(cols, 0);
  for (int r = 1; r <= rows; ++r) at(row_stat, r) = glp_get_row_stat(lp, r);
  for (int q = 1; q <= cols; ++q) at(col_stat, q) = glp_get_col_stat(lp, q);
}
inline void write_basis(glp_prob* lp, int rows, int cols, const std::vector<int>& row_stat,
                        const std::vector<int>& col_stat) {
  for (int r = 1; r <= rows; ++r) glp_set_row_stat(lp, r, at(row_stat, r));
  for (int q = 1; q <= cols; ++q) glp_set_col_stat(lp, q, at(col_stat, q));
}

// Simplex settings from the adapter's options: no output, no presolve.
inline void init_parm(glp_smcp& parm, int method, const GlpkOptions& options) {
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.meth = method;
  parm.presolve = GLP_OFF;
  parm.it_lim = options.iteration_limit;
  parm.tol_bnd = options.tol_bnd;
  parm.tol_dj = options.tol_dj;
  if (options.flip && method != GLP_PRIMAL) parm.r_test = GLP_RT_FLIP;
  if (options.textbook_pricing) parm.pricing = GLP_PT_STD;
}

}  // namespace kavir
