#include "optimize/koma.h"

#include <algorithm>

namespace kavir {

bool lp_size_ok(int NMASS, int NEIG, int KIND) {
  if (NMASS < 1 || 4 * NMASS > kMaxLpCols) return false;
  if (KIND != 0 && (NEIG < 0 || NEIG > kMaxEig)) return false;
  const int nclin = lp_row_count(NMASS, KIND == 0 ? 0 : NEIG, KIND);
  return nclin >= 1 && nclin <= kMaxLpRows;
}

double translation_stiffness(const CommonArea& C, int i) {
  return std::min({C.KDIAG(6 * i - 5), C.KDIAG(6 * i - 4), C.KDIAG(6 * i - 3)});
}

namespace {

struct V3 {
  double x, y, z;
};
V3 cross(const V3& a, const V3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const V3& a, const V3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Translations and rotations of eigenvector j at body i's node.
V3 translation(const EigMat& E, int j, int i) {
  return {E(j, 6 * i - 5), E(j, 6 * i - 4), E(j, 6 * i - 3)};
}
V3 rotation(const EigMat& E, int j, int i) {
  return {E(j, 6 * i - 2), E(j, 6 * i - 1), E(j, 6 * i)};
}

// 1e6 / k for a diagonal stiffness k; a node without positive stiffness
// gives no coefficient (LIMITS leaves its row free), so nothing divides by 0.
double compliance(double k) {
  return k > 0.0 ? 1e6 / k : 0.0;
}

// Coefficients of body i in a modal (j == k) or coupling row: the product of
// the two eigenvectors' displacements at the node; from the second pass on
// the centre of mass lies at node + d, which adds
// (θj × d)·uk + uj·(θk × d) + (θj × d)·(θk × d) to the mass coefficient.
void modal_coefficients(LpMatrix& A, int row, const EigMat& E, int j, int k, int i, const V3& d,
                        bool offsets) {
  const V3 uj = translation(E, j, i), uk = translation(E, k, i);
  const V3 tj = rotation(E, j, i), tk = rotation(E, k, i);
  double m = dot(uj, uk);
  if (offsets) {
    const V3 tjd = cross(tj, d), tkd = cross(tk, d);
    m += dot(tjd, uk) + dot(uj, tkd) + dot(tjd, tkd);
  }
  A(row, 4 * i - 3) = m;
  A(row, 4 * i - 2) = tj.x * tk.x;
  A(row, 4 * i - 1) = tj.y * tk.y;
  A(row, 4 * i) = tj.z * tk.z;
}

}  // namespace

void KOMA(LpMatrix& AMAT, const EigMat& EIGVEC, const BodyVec& NODEX, const BodyVec& NODEY,
          const BodyVec& NODEZ, const BodyVec& PASSOFFX, const BodyVec& PASSOFFY,
          const BodyVec& PASSOFFZ, int NMASS, int NEIG, int KIND, int PASSNO, int& status,
          const CommonArea& C) {
  if (!lp_size_ok(NMASS, NEIG, KIND)) {
    status = -10;
    return;
  }
  status = 0;
  const int n = NMASS;
  const int neig = KIND == 0 ? 0 : NEIG;
  const int nclin = lp_row_count(n, neig, KIND);
  const double f = C.FORMINV;
  for (int q = 1; q <= 4 * n; ++q)
    for (int r = 1; r <= nclin; ++r) AMAT(r, q) = 0.0;

  for (int i = 1; i <= n; ++i) {
    const int cm = 4 * i - 3, cx = 4 * i - 2, cy = 4 * i - 1, cz = 4 * i;
    const double px = NODEX(i) + PASSOFFX(i), py = NODEY(i) + PASSOFFY(i),
                 pz = NODEZ(i) + PASSOFFZ(i);
    if (global_rows(KIND) > 0) {
      AMAT(1, cm) = 1.0;
      AMAT(2, cm) = px;
      AMAT(3, cm) = py;
      AMAT(4, cm) = pz;
      AMAT(5, cm) = py * py + pz * pz;
      AMAT(5, cx) = 1.0;
      AMAT(6, cm) = pz * pz + px * px;
      AMAT(6, cy) = 1.0;
      AMAT(7, cm) = px * px + py * py;
      AMAT(7, cz) = 1.0;
      AMAT(8, cm) = -px * py;
      AMAT(9, cm) = -px * pz;
      AMAT(10, cm) = -py * pz;
    }
    // Triangle rows: each own moment at most the sum of the other two.
    const int t = triangle_row(KIND, i);
    const double tri[3][3] = {{1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    for (int r = 0; r < 3; ++r) {
      AMAT(t + r, cx) = tri[r][0];
      AMAT(t + r, cy) = tri[r][1];
      AMAT(t + r, cz) = tri[r][2];
    }
    // Shape rows: the ratios of the own moments within [1/f, f].
    const int s = shape_row(KIND, n, i);
    const double shape[6][3] = {{f, -1, 0}, {1, -f, 0}, {0, f, -1},
                                {0, 1, -f}, {-1, 0, f}, {-f, 0, 1}};
    for (int r = 0; r < 6; ++r) {
      AMAT(s + r, cx) = shape[r][0];
      AMAT(s + r, cy) = shape[r][1];
      AMAT(s + r, cz) = shape[r][2];
    }
    // Stiffness rows: mass and moments over the node's diagonal stiffness.
    if (KIND != 0 && neig != 0) {
      const int k = stiffness_row(KIND, n, i);
      AMAT(k, cm) = compliance(translation_stiffness(C, i));
      AMAT(k + 1, cx) = compliance(C.KDIAG(6 * i - 2));
      AMAT(k + 2, cy) = compliance(C.KDIAG(6 * i - 1));
      AMAT(k + 3, cz) = compliance(C.KDIAG(6 * i));
    }
    // Modal and coupling rows.
    const V3 d{PASSOFFX(i), PASSOFFY(i), PASSOFFZ(i)};
    const bool offsets = PASSNO >= 1;
    for (int j = 1; j <= neig; ++j) {
      modal_coefficients(AMAT, modal_row(KIND, n, j), EIGVEC, j, j, i, d, offsets);
      if (KIND > 0)
        for (int k = j + 1; k <= neig; ++k)
          modal_coefficients(AMAT, coupling_row(KIND, n, neig, j, k), EIGVEC, j, k, i, d, offsets);
    }
  }
}

}  // namespace kavir
