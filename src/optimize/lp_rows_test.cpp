// KOMA and LIMITS against coefficients and bounds worked out by hand, the
// row numbering of every block, and the cost vector.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "optimize/inopt.h"
#include "optimize/koma.h"
#include "optimize/limits.h"

namespace kavir {
namespace {

struct Rows {
  std::unique_ptr<LpMatrix> A = std::make_unique<LpMatrix>();
  EigMat E;
  BodyVec X, Y, Z, DX, DY, DZ;
  CommonArea C;
  TargetVec T;
  BoundVec BL, BU;
  int status = 1;
  int nclin = -1;
  void koma(int n, int neig, int kind, int passno = 0) {
    KOMA(*A, E, X, Y, Z, DX, DY, DZ, n, neig, kind, passno, status, C);
  }
  void limits(int n, int neig, int kind, double eps, double minmass = 1.0) {
    LIMITS(BL, BU, T, eps, minmass, n, nclin, neig, kind, C);
  }
  double a(int r, int q) const { return (*A)(r, q); }
};

TEST(LpRows, RowCountAndBlockPositions) {
  struct Case {
    int n, neig, kind, nclin, triangle, shape, stiffness, modal1, coupling12;
  };
  // Block starts: global rows g = 10 or 0; triangle g+1, shape g+3n+1,
  // stiffness g+9n+1, modal g+13n+1, coupling g+13n+NEIG+1.
  const Case cases[] = {
      {5, 0, 0, 55, 11, 26, 0, 0, 0},
      {5, 3, 1, 65 + 6, 1, 16, 46, 66, 69},
      {5, 3, 2, 75 + 6, 11, 26, 56, 76, 79},
      {5, 3, -1, 68, 1, 16, 46, 66, 0},
      {5, 3, -2, 78, 11, 26, 56, 76, 0},
      {50, 10, 2, 715, 11, 161, 461, 661, 671},
      {2, 1, 2, 26 + 1 + 10, 11, 17, 29, 37, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lp_row_count(c.n, c.neig, c.kind), c.nclin) << c.kind;
    EXPECT_EQ(triangle_row(c.kind, 1), c.triangle);
    EXPECT_EQ(shape_row(c.kind, c.n, 1), c.shape);
    if (c.kind != 0) {
      EXPECT_EQ(stiffness_row(c.kind, c.n, 1), c.stiffness);
      EXPECT_EQ(modal_row(c.kind, c.n, 1), c.modal1);
    }
    if (c.kind > 0 && c.neig >= 2) {
      EXPECT_EQ(coupling_row(c.kind, c.n, c.neig, 1, 2), c.coupling12);
      // The pairs (1,2) .. (NEIG-1,NEIG) fill the last rows in order.
      int r = c.coupling12;
      for (int j = 1; j <= c.neig; ++j)
        for (int k = j + 1; k <= c.neig; ++k)
          EXPECT_EQ(coupling_row(c.kind, c.n, c.neig, j, k), r++);
      EXPECT_EQ(r - 1, c.nclin);
    }
  }
}

TEST(LpRows, SizesOutsideTheMatrixAreRefused) {
  Rows R;
  for (auto [n, neig, kind] :
       {std::tuple{0, 0, 0}, {51, 0, 0}, {-1, 0, 2}, {5, 11, 2}, {5, -1, 1}}) {
    R.status = 0;
    R.koma(n, neig, kind);
    EXPECT_EQ(R.status, -10) << n << " " << neig;
    R.limits(n, neig, kind, 0.5);
    EXPECT_EQ(R.nclin, 0);
  }
  R.koma(50, 10, 2);
  EXPECT_EQ(R.status, 0);
}

// One body at (1, 2, 3), f = 2, one eigenvector.
TEST(LpRows, OneBodyCoefficientsByHand) {
  Rows R;
  R.X(1) = 1;
  R.Y(1) = 2;
  R.Z(1) = 3;
  R.C.FORMINV = 2;
  for (int j = 1; j <= 6; ++j) R.E(1, j) = 0.1 * j;  // u = (.1,.2,.3), θ = (.4,.5,.6)
  R.C.KDIAG(1) = 4e6;
  R.C.KDIAG(2) = 2e6;  // smallest translation
  R.C.KDIAG(3) = 5e6;
  R.C.KDIAG(4) = 1e6;
  R.C.KDIAG(5) = 2e6;
  R.C.KDIAG(6) = 4e6;
  R.koma(1, 1, 2);
  ASSERT_EQ(R.status, 0);
  // Global rows: mass column, then own moments.
  const double mcol[10] = {1, 1, 2, 3, 13, 10, 5, -2, -3, -6};
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(R.a(r, 1), mcol[r - 1]) << r;
  EXPECT_EQ(R.a(5, 2), 1);
  EXPECT_EQ(R.a(6, 3), 1);
  EXPECT_EQ(R.a(7, 4), 1);
  EXPECT_EQ(R.a(5, 3), 0);
  // Triangle rows 11..13, shape rows 14..19.
  const double tri[3][3] = {{1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
  const double shape[6][3] = {{2, -1, 0}, {1, -2, 0}, {0, 2, -1},
                              {0, 1, -2}, {-1, 0, 2}, {-2, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int d = 0; d < 3; ++d) EXPECT_EQ(R.a(11 + r, 2 + d), tri[r][d]);
  for (int r = 0; r < 6; ++r)
    for (int d = 0; d < 3; ++d) EXPECT_EQ(R.a(14 + r, 2 + d), shape[r][d]);
  for (int r = 11; r <= 19; ++r) EXPECT_EQ(R.a(r, 1), 0);
  // Stiffness rows 20..23: 1e6 over the node's diagonal stiffness.
  EXPECT_DOUBLE_EQ(R.a(20, 1), 0.5);
  EXPECT_DOUBLE_EQ(R.a(21, 2), 1.0);
  EXPECT_DOUBLE_EQ(R.a(22, 3), 0.5);
  EXPECT_DOUBLE_EQ(R.a(23, 4), 0.25);
  // Modal row 24: |u|² at the mass, θ² at the moments.
  EXPECT_NEAR(R.a(24, 1), 0.14, 1e-15);
  EXPECT_NEAR(R.a(24, 2), 0.16, 1e-15);
  EXPECT_NEAR(R.a(24, 3), 0.25, 1e-15);
  EXPECT_NEAR(R.a(24, 4), 0.36, 1e-15);
}

TEST(LpRows, OffsetTermsOnALaterPass) {
  Rows R;
  // Two bodies, two eigenvectors; body 2 has an offset d = (0, 0, 1).
  // Eigenvector 1 at body 2: u = (1, 0, 0), θ = (0, 1, 0): θ × d = (1, 0, 0),
  // so the displacement at the centre of mass is (2, 0, 0).
  // Eigenvector 2 at body 2: u = (0, 1, 0), θ = (1, 0, 0): θ × d = (0, -1, 0),
  // displacement (0, 0, 0).
  R.E(1, 7) = 1;
  R.E(1, 11) = 1;
  R.E(2, 8) = 1;
  R.E(2, 10) = 1;
  R.DZ(2) = 1;
  R.C.FORMINV = 2;
  const int n = 2, neig = 2, kind = 1;
  const int m1 = modal_row(kind, n, 1), m2 = modal_row(kind, n, 2),
            c12 = coupling_row(kind, n, neig, 1, 2);
  R.koma(n, neig, kind, 0);
  EXPECT_EQ(R.a(m1, 5), 1);  // first pass: node values only
  EXPECT_EQ(R.a(m2, 5), 1);
  EXPECT_EQ(R.a(c12, 5), 0);
  R.koma(n, neig, kind, 1);
  EXPECT_DOUBLE_EQ(R.a(m1, 5), 4);  // |(2,0,0)|²
  EXPECT_DOUBLE_EQ(R.a(m2, 5), 0);  // |(0,0,0)|²
  EXPECT_DOUBLE_EQ(R.a(c12, 5), 0);
  // Offsets all 0 on a later pass: the same matrix as the first pass.
  R.DZ(2) = 0;
  auto first = std::make_unique<LpMatrix>();
  R.koma(n, neig, kind, 0);
  *first = *R.A;
  R.koma(n, neig, kind, 3);
  EXPECT_TRUE(first->a == R.A->a);
}

TEST(LpRows, BoundsOfOneBodyByHand) {
  Rows R;
  R.T(1) = 200;
  R.T(2) = 0;
  R.T(5) = 10;
  R.T(6) = 20;
  R.T(7) = 40;
  R.T(8) = 3;
  R.T(9) = -0.5;  // negative targets: the band mirrored
  R.T(10) = -4;
  R.T(11) = 2;
  R.C.FORMINV = 2;
  R.C.STIFFINV = 4;
  R.C.FREQLO = 3;
  R.C.FREQHI = 8;
  for (int j = 1; j <= 6; ++j) R.C.KDIAG(j) = 1e6;
  const double eps = 0.1;
  R.limits(1, 1, 2, eps, 5.0);
  ASSERT_EQ(R.nclin, 13 + 1 + 10);
  const double lo[4] = {10, 1e-4, 2e-4, 4e-4}, hi[4] = {200, 10, 20, 40};
  for (int q = 1; q <= 4; ++q) {
    EXPECT_DOUBLE_EQ(R.BL(q), lo[q - 1]) << q;
    EXPECT_DOUBLE_EQ(R.BU(q), hi[q - 1]) << q;
  }
  auto row_lo = [&](int r) { return R.BL(4 + r); };
  auto row_hi = [&](int r) { return R.BU(4 + r); };
  EXPECT_DOUBLE_EQ(row_lo(1), 195);
  EXPECT_DOUBLE_EQ(row_hi(1), 205);
  EXPECT_DOUBLE_EQ(row_lo(2), -0.1);
  EXPECT_DOUBLE_EQ(row_hi(2), 0.1);
  EXPECT_DOUBLE_EQ(row_lo(5), 0.9 * 10 - 0.1);
  EXPECT_DOUBLE_EQ(row_hi(5), 1.1 * 10 + 0.1);
  EXPECT_DOUBLE_EQ(row_lo(8), 0.9 * 3 - 0.1);
  EXPECT_DOUBLE_EQ(row_hi(8), 1.1 * 3 + 0.1);
  EXPECT_DOUBLE_EQ(row_lo(9), -0.5 - 0.15);  // T - (eps |T| + eps)
  EXPECT_DOUBLE_EQ(row_hi(9), -0.5 + 0.15);
  EXPECT_DOUBLE_EQ(row_lo(10), -4 - 0.5);
  EXPECT_DOUBLE_EQ(row_hi(10), -4 + 0.5);
  // Jh = 20: triangle [2e-5, 20]; shape rows [0, 40] and [-40, 0].
  for (int r = 11; r <= 13; ++r) {
    EXPECT_DOUBLE_EQ(row_lo(r), 2e-5);
    EXPECT_DOUBLE_EQ(row_hi(r), 20);
  }
  for (int r = 14; r <= 19; ++r) {
    EXPECT_DOUBLE_EQ(row_lo(r), r % 2 == 0 ? 0 : -40) << r;
    EXPECT_DOUBLE_EQ(row_hi(r), r % 2 == 0 ? 40 : 0) << r;
  }
  // Stiffness rows: lower 1e6 0.02533 (1 - 0.4) / 64, upper 1e6 (mass) and
  // 25330 (1.1) / 9 (moments).
  const double slo = 1e6 * 0.02533 * 0.6 / 64;
  EXPECT_DOUBLE_EQ(row_lo(20), slo);
  EXPECT_DOUBLE_EQ(row_hi(20), 1e6);
  for (int r = 21; r <= 23; ++r) {
    EXPECT_DOUBLE_EQ(row_lo(r), slo);
    EXPECT_DOUBLE_EQ(row_hi(r), 25330 * 1.1 / 9);
  }
  EXPECT_DOUBLE_EQ(row_lo(24), 1.8);
  EXPECT_DOUBLE_EQ(row_hi(24), 2.2);
  // s eps >= 1: no lower stiffness limit.
  R.limits(1, 1, 2, 0.3);
  EXPECT_EQ(row_lo(20), 0);
  EXPECT_EQ(row_lo(22), 0);
}

TEST(LpRows, TwoBodiesCouplingBandsAndFreeStiffnessRows) {
  Rows R;
  R.T(1) = 10;
  R.T(5) = R.T(6) = R.T(7) = 2;
  R.T(11) = R.T(12) = 1;
  R.C.FORMINV = 2;
  R.C.STIFFINV = 100;
  R.C.FREQLO = 15;
  R.C.FREQHI = 1000;
  for (int j = 1; j <= 12; ++j) R.C.KDIAG(j) = 1e5;
  R.C.KDIAG(8) = 0;    // body 2: no stiffness along y: its mass row is free
  R.C.KDIAG(12) = -1;  // and so is its J_zz row
  R.limits(2, 2, 1, 0.25);
  ASSERT_EQ(R.nclin, 26 + 3);
  const int N = 8;
  const int s1 = stiffness_row(1, 2, 1), s2 = stiffness_row(1, 2, 2);
  EXPECT_TRUE(std::isfinite(R.BL(N + s1)));
  EXPECT_EQ(R.BL(N + s2), kNoLower);
  EXPECT_EQ(R.BU(N + s2), kNoUpper);
  EXPECT_TRUE(std::isfinite(R.BU(N + s2 + 1)));
  EXPECT_EQ(R.BU(N + s2 + 3), kNoUpper);
  EXPECT_DOUBLE_EQ(R.BL(N + coupling_row(1, 2, 2, 1, 2)), -0.25);
  EXPECT_DOUBLE_EQ(R.BU(N + coupling_row(1, 2, 2, 1, 2)), 0.25);
  // KOMA gives the rows without stiffness no coefficient.
  R.koma(2, 2, 1);
  EXPECT_EQ(R.a(s2, 5), 0);
  EXPECT_EQ(R.a(s2 + 3, 8), 0);
  EXPECT_DOUBLE_EQ(R.a(s1, 1), 10);
  // No eigenfrequency (FREQLO = FREQHI = 0), or no eigenvector: every
  // stiffness row free, no division by zero.
  for (auto [lo, hi, neig] : {std::tuple{0.0, 0.0, 2}, {15.0, 1000.0, 0}}) {
    R.C.FREQLO = lo;
    R.C.FREQHI = hi;
    R.limits(2, neig, 1, 0.25);
    for (int r = s1; r < s1 + 8; ++r) {
      EXPECT_EQ(R.BL(N + r), kNoLower);
      EXPECT_EQ(R.BU(N + r), kNoUpper);
    }
  }
}

TEST(CostVector, EveryObjective) {
  ColVec w;
  w(1) = 2;  // mass of body 1
  w(2) = 4;  // J_xx of body 1
  w(3) = 0;  // not a positive weight: counts as 1
  w(4) = 1;
  struct Case {
    int objfun;
    double c1, c2, c3;
  };
  const Case cases[] = {
      {0, 2, 4, 1}, {1, -0.5, -0.25, -1}, {2, 2, -25, -100}, {3, -0.5, 400, 100},
      {4, 2, 0, 0}, {5, -0.5, 0, 0},      {6, 0, -25, -100}, {7, 0, 400, 100},
  };
  for (const Case& c : cases) {
    ColVec cost;
    cost_vector(c.objfun, w, 1, cost);
    EXPECT_DOUBLE_EQ(cost(1), c.c1) << c.objfun;
    EXPECT_DOUBLE_EQ(cost(2), c.c2) << c.objfun;
    EXPECT_DOUBLE_EQ(cost(3), c.c3) << c.objfun;
  }
}

}  // namespace
}  // namespace kavir
