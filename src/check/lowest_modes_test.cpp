#include "check/lowest_modes.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

// A chain of bodies on springs: positive definite, with the coupling of a
// real frame between neighbours.
Eigen::MatrixXd chain_stiffness(int bodies, unsigned seed) {
  std::srand(seed);
  const int n = 6 * bodies;
  Eigen::MatrixXd k = Eigen::MatrixXd::Zero(n, n);
  for (int b = 0; b < bodies; ++b) {
    Eigen::MatrixXd e = Eigen::MatrixXd::Random(12, 12);
    e = e * e.transpose() * 1e4;
    const int r = 6 * b;
    const int s = std::min(6 * (b + 1), n - 6);
    if (s == r) {
      k.block(r, r, 6, 6) += e.topLeftCorner(6, 6);
    } else {
      k.block(r, r, 6, 6) += e.topLeftCorner(6, 6);
      k.block(s, s, 6, 6) += e.bottomRightCorner(6, 6);
      k.block(r, s, 6, 6) += e.topRightCorner(6, 6);
      k.block(s, r, 6, 6) += e.bottomLeftCorner(6, 6);
    }
  }
  return 0.5 * (k + k.transpose());
}

std::vector<Block6> bodies(int n, bool offsets) {
  std::vector<Block6> b;
  for (int i = 0; i < n; ++i) {
    const double m = 1.0 + 0.3 * i;
    const double d = offsets ? 0.1 * (i % 3) : 0.0;
    b.push_back(body_block(m, 0.1 + 0.01 * i, 0.2, 0.15, d, -d, 0.5 * d));
  }
  return b;
}

Eigen::MatrixXd full(const std::vector<Block6>& blocks) {
  const int n = 6 * static_cast<int>(blocks.size());
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
  for (size_t b = 0; b < blocks.size(); ++b) m.block<6, 6>(6 * b, 6 * b) = blocks[b];
  return m;
}

TEST(LowestModes, AgreeWithTheFullGeneralizedSolver) {
  struct Case {
    int bodies, count;
    bool offsets;
  };
  for (const Case& c : {Case{1, 6, false}, Case{5, 10, true}, Case{20, 10, true}}) {
    const Eigen::MatrixXd K = chain_stiffness(c.bodies, 7 + c.bodies);
    const std::vector<Block6> B = bodies(c.bodies, c.offsets);
    const Eigen::MatrixXd M = full(B);
    const Modes got = lowest_modes(K, B, c.count);
    ASSERT_TRUE(got.ok) << got.fault;
    const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ref(K, M);
    ASSERT_EQ(got.lambda.size(), c.count);
    for (int j = 0; j < c.count; ++j) {
      EXPECT_NEAR(got.lambda(j), ref.eigenvalues()(j), 1e-9 * ref.eigenvalues()(j)) << j;
      const Eigen::VectorXd x = got.vectors.col(j);
      // Unit modal mass and the residual of the eigen equation.
      EXPECT_NEAR(x.dot(M * x), 1.0, 1e-9);
      const Eigen::VectorXd res = K * x - got.lambda(j) * (M * x);
      EXPECT_LT(res.norm(), 1e-7 * (K * x).norm()) << j;
    }
  }
}

TEST(LowestModes, RepeatedEigenvaluesGiveOrthogonalVectors) {
  // Identical, uncoupled bodies: every eigenvalue appears once per body.
  const int nb = 3;
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(6 * nb, 6 * nb);
  const Eigen::MatrixXd one = chain_stiffness(1, 3);
  for (int b = 0; b < nb; ++b) K.block(6 * b, 6 * b, 6, 6) = one;
  std::vector<Block6> B(nb, body_block(2.0, 0.3, 0.3, 0.3, 0.1, 0.0, 0.0));
  const Modes got = lowest_modes(K, B, 9);
  ASSERT_TRUE(got.ok);
  const Eigen::MatrixXd G = got.vectors.transpose() * full(B) * got.vectors;
  EXPECT_TRUE(G.isApprox(Eigen::MatrixXd::Identity(9, 9), 1e-8)) << G;
  EXPECT_NEAR(got.lambda(0), got.lambda(2), 1e-9 * got.lambda(0));
}

TEST(LowestModes, RefusesUnusableInput) {
  const Eigen::MatrixXd K = chain_stiffness(2, 1);
  std::vector<Block6> B = bodies(2, false);
  EXPECT_FALSE(lowest_modes(K, {}, 3).ok);
  EXPECT_FALSE(lowest_modes(K, bodies(3, false), 3).ok);  // wrong order
  Eigen::MatrixXd bad = K;
  bad(3, 4) = bad(4, 3) = std::numeric_limits<double>::infinity();
  EXPECT_EQ(lowest_modes(bad, B, 3).fault, "Steifigkeitsmatrix nicht endlich");
  B[1] = body_block(0.0, 1.0, 1.0, 1.0, 0, 0, 0);
  EXPECT_EQ(lowest_modes(K, B, 3).fault, "Massenmatrix von Koerper 2 nicht positiv definit");
  // More modes asked than degrees of freedom: all of them.
  EXPECT_EQ(lowest_modes(K, bodies(2, false), 40).lambda.size(), 12);
}

}  // namespace
}  // namespace kavir
