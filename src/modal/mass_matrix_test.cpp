#include "modal/mass_matrix.h"

#include <gtest/gtest.h>

#include <memory>

namespace kavir {
namespace {

// Kinetic energy (times 2) of a rigid body written out directly: the centre
// of mass moves by u + theta x d, the body turns by theta.
double twice_energy(double m, const Eigen::Vector3d& J, const Eigen::Vector3d& d,
                    const Eigen::Vector3d& u, const Eigen::Vector3d& th) {
  const Eigen::Vector3d uc = u + th.cross(d);
  return m * uc.dot(uc) + th.dot(J.asDiagonal() * th);
}

TEST(BodyBlock, EqualsTheEnergyOfTheRigidBody) {
  struct Case {
    double m;
    Eigen::Vector3d J, d;
  };
  const Case cases[] = {
      {2.0, {1.0, 2.0, 3.0}, {0.0, 0.0, 0.0}},
      {3.5, {0.1, 0.2, 0.25}, {0.3, -0.2, 0.7}},
      {0.01, {1e-4, 2e-4, 3e-4}, {-1.5, 0.0, 2.0}},
  };
  for (const Case& c : cases) {
    const Block6 b = body_block(c.m, c.J(0), c.J(1), c.J(2), c.d(0), c.d(1), c.d(2));
    EXPECT_TRUE(b.isApprox(b.transpose(), 1e-15));
    for (int trial = 0; trial < 6; ++trial) {
      Eigen::Matrix<double, 6, 1> x = Eigen::Matrix<double, 6, 1>::Zero();
      x(trial) = 1.0;  // each unit motion, then mixed ones
      if (trial >= 3) x.setRandom();
      const double direct = twice_energy(c.m, c.J, c.d, x.head<3>(), x.tail<3>());
      EXPECT_NEAR(x.dot(b * x), direct, 1e-12 * (1.0 + std::abs(direct)));
    }
    // Mixed terms: the translation of the centre of mass couples u and theta.
    const Eigen::Vector3d u(0.4, -1.0, 0.2), th(0.3, 0.9, -0.5);
    Eigen::Matrix<double, 6, 1> x;
    x << u, th;
    EXPECT_NEAR(x.dot(b * x), twice_energy(c.m, c.J, c.d, u, th), 1e-12);
  }
}

TEST(BodyBlock, OffsetBlockByHand) {
  // m = 2, d = (0, 0, 1): -m [d]x has -2 at (x, theta_y)... written out.
  const Block6 b = body_block(2.0, 1.0, 1.0, 1.0, 0.0, 0.0, 1.0);
  Block6 e;
  e << 2, 0, 0, 0, 2, 0,  //
      0, 2, 0, -2, 0, 0,  //
      0, 0, 2, 0, 0, 0,   //
      0, -2, 0, 3, 0, 0,  //
      2, 0, 0, 0, 3, 0,   //
      0, 0, 0, 0, 0, 1;
  EXPECT_TRUE(b.isApprox(e, 1e-15)) << b;
}

TEST(MassFault, NamesTheFirstUnusableBody) {
  struct Case {
    double m, j, d;
    const char* fault;  // empty: none
  };
  const Case cases[] = {
      {1.0, 0.1, 0.5, ""},
      {0.0, 0.1, 0.0, "Koerper 2: Masse nicht positiv"},
      {-1.0, 0.1, 0.0, "Koerper 2: Masse nicht positiv"},
      {1.0, 0.0, 0.0, "Koerper 2: Massenmatrix singulaer oder indefinit"},
      {1.0, -0.5, 0.0, "Koerper 2: Massenmatrix singulaer oder indefinit"},
      {1.0, 0.1, std::numeric_limits<double>::quiet_NaN(),
       "Koerper 2: Masse, Traegheitsmoment oder Versatz nicht endlich"},
  };
  for (const Case& c : cases) {
    auto S = std::make_unique<ModelStore>();
    S->NMASS = 3;
    for (int i = 1; i <= 3; ++i) {
      S->BODYPROP(4 * i - 3) = 1.0;
      for (int a = 2; a >= 0; --a) S->BODYPROP(4 * i - a) = 0.2;
    }
    S->BODYPROP(5) = c.m;
    S->BODYPROP(6) = S->BODYPROP(7) = S->BODYPROP(8) = c.j;
    S->OFFX(2) = c.d;
    EXPECT_EQ(mass_fault(*S), c.fault) << c.m << " " << c.j << " " << c.d;
  }
}

TEST(StiffnessMatrix, UnpacksTheUpperTriangleByRows) {
  auto C = std::make_unique<CommonArea>();
  const int n = 6;
  int v = 0;
  for (int r = 1; r <= n; ++r)
    for (int c = r; c <= n; ++c) C->KMAT(packed_index(n, r, c)) = ++v;
  const Eigen::MatrixXd k = stiffness_matrix(*C, n);
  EXPECT_EQ(k(0, 0), 1);
  EXPECT_EQ(k(0, 5), 6);
  EXPECT_EQ(k(1, 1), 7);
  EXPECT_EQ(k(5, 5), 21);
  EXPECT_EQ(k(4, 2), k(2, 4));
  EXPECT_EQ(k(2, 4), 14);  // row 3 starts at 12 with K(3, 3)
}

}  // namespace
}  // namespace kavir
