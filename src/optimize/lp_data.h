// Sizes, array types and row numbering of the linear program of the mass fit.
//
// Variables: body i owns column 4i-3 (mass m_i) and 4i-2, 4i-1, 4i (own
// moments J_xx, J_yy, J_zz about its centre of mass). Row blocks in order:
// global rows (10, when KIND is 0 or +-2), triangle rows (3 per body), shape
// rows (6 per body), stiffness rows (4 per body, KIND != 0), modal rows (NEIG,
// KIND != 0), coupling rows (NEIG (NEIG-1)/2, KIND > 0).
#pragma once

#include <cstdlib>

#include "run/fixed_array.h"
#include "run/model_data.h"

namespace kavir {

constexpr int kMaxLpCols = 4 * kMaxBodies;           // 200
constexpr int kMaxLpRows = 720;                      // leading dimension of AMAT
constexpr int kMaxBounds = kMaxLpCols + kMaxLpRows;  // 920

using LpMatrix = Mat<double, kMaxLpRows, kMaxLpCols>;
using BoundVec = Vec<double, kMaxBounds>;
using ColVec = Vec<double, kMaxLpCols>;
using RowVec = Vec<double, kMaxLpRows>;
using BodyVec = Vec<double, kMaxBodies>;
using TargetVec = Vec<double, kMaxTargets>;
using EigMat = Mat<double, kMaxEig, kMaxDof>;

// Number of global rows: 10 when the global mass properties are fitted.
inline int global_rows(int KIND) {
  return (KIND == 0 || std::abs(KIND) == 2) ? 10 : 0;
}

// Number of constraint rows for the run parameters (NEIG counts only when
// KIND is not 0).
inline int lp_row_count(int NMASS, int NEIG, int KIND) {
  const int n = NMASS;
  const int g = global_rows(KIND);
  if (KIND == 0) return 9 * n + g;
  if (KIND > 0) return 13 * n + NEIG * (NEIG + 1) / 2 + g;
  return 13 * n + NEIG + g;
}

// First rows of the blocks (1-based).
inline int triangle_row(int KIND, int i) {
  return global_rows(KIND) + 3 * (i - 1) + 1;
}
inline int shape_row(int KIND, int n, int i) {
  return global_rows(KIND) + 3 * n + 6 * (i - 1) + 1;
}
inline int stiffness_row(int KIND, int n, int i) {
  return global_rows(KIND) + 9 * n + 4 * (i - 1) + 1;
}
inline int modal_row(int KIND, int n, int j) {
  return global_rows(KIND) + 13 * n + j;
}
// Row of the eigenvector pair (j, k), j < k.
inline int coupling_row(int KIND, int n, int NEIG, int j, int k) {
  return global_rows(KIND) + 13 * n + (j - 1) * NEIG - j * (j + 1) / 2 + NEIG + k;
}

}  // namespace kavir
