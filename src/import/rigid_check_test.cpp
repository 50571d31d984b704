#include "import/rigid_check.h"

#include <gtest/gtest.h>

namespace kavir::importer {
namespace {

// Point masses 1, 2, 3 at (1, 2, 5), (0, 3, 1), (2, 1, 3), without rotary
// inertia. By hand: mass 6, centre of gravity (7, 11, 16) / 6; about it
// sum m dx dy = 8 - 77/6, sum m dx dz = 23 - 112/6, sum m dy dz = 25 - 176/6,
// so Jxy = 29/6, Jxz = -13/3, Jyz = 13/3 (J_ij = -sum m di dj), and
// Jxx = 29/6 + 68/6, Jyy = 29/6 + 68/6, Jzz = 29/6 + 29/6.
TEST(RigidBodyCheck, PointMassesAgainstTheirTensorByHand) {
  const std::vector<Eigen::Vector3d> pos = {{1, 2, 5}, {0, 3, 1}, {2, 1, 3}};
  const double m[3] = {1, 2, 3};
  Eigen::MatrixXd M = Eigen::MatrixXd::Zero(18, 18);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) M(6 * i + c, 6 * i + c) = m[i];
  const Eigen::MatrixXd K = Eigen::MatrixXd::Zero(18, 18);
  for (const bool sparse : {false, true}) {
    SCOPED_TRACE(sparse ? "sparse" : "dense");
    const RigidBodyCheck c =
        sparse ? rigid_body_check(Eigen::SparseMatrix<double>(K.sparseView()),
                                  Eigen::SparseMatrix<double>(M.sparseView()), pos)
               : rigid_body_check(K, M, pos);
    EXPECT_NEAR(c.mass, 6.0, 1e-12);
    EXPECT_NEAR((c.cog - Eigen::Vector3d(7.0 / 6, 11.0 / 6, 16.0 / 6)).norm(), 0.0, 1e-12);
    EXPECT_NEAR(c.inertia.jxx, 97.0 / 6, 1e-12);
    EXPECT_NEAR(c.inertia.jyy, 97.0 / 6, 1e-12);
    EXPECT_NEAR(c.inertia.jzz, 58.0 / 6, 1e-12);
    EXPECT_NEAR(c.inertia.jxy, 29.0 / 6, 1e-12);
    EXPECT_NEAR(c.inertia.jxz, -13.0 / 3, 1e-12);
    EXPECT_NEAR(c.inertia.jyz, 13.0 / 3, 1e-12);
    EXPECT_EQ(c.stiffness_rel, 0.0);
  }
}

}  // namespace
}  // namespace kavir::importer
