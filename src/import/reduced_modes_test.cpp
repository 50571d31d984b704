#include "import/reduced_modes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavir::importer {

namespace {

// A free chain of three nodes joined per degree of freedom by unit springs,
// masses 1, 1 and e = 1e-12 (every term exact): per degree of freedom the
// eigenvalues are 0 and the roots of e l^2 - (1 + 3e) l + (2 + e) = 0, the
// lower one about 2, the upper about 1e12. A dense solve of the generalized
// problem works on M^-1/2 K M^-1/2, whose terms reach 1e12, and gives the
// lower one only to about 1e-4 of itself; the shift-invert solve below zero
// gives it to its own precision.
TEST(ReducedModes, AFreeModelsLowEigenvaluesExactlyBesideStiffOnes) {
  const double e = 1e-12;
  const double low = 2.0 * (2.0 + e) / ((1.0 + 3.0 * e) + std::sqrt(1.0 - 2.0 * e + 5.0 * e * e));
  for (const double unit : {1.0, 1e-3}) {  // SI, and stiffness and mass per mm and t
    SCOPED_TRACE(unit);
    MastersModel m;
    m.K = Eigen::MatrixXd::Zero(18, 18);
    m.M = Eigen::MatrixXd::Zero(18, 18);
    for (int c = 0; c < 6; ++c) {
      const int a = c, b = 6 + c, d = 12 + c;
      m.K(a, a) = m.K(d, d) = unit;
      m.K(b, b) = 2.0 * unit;
      m.K(a, b) = m.K(b, a) = m.K(b, d) = m.K(d, b) = -unit;
      m.M(a, a) = m.M(b, b) = unit;
      m.M(d, d) = unit * e;
    }
    m.pos = {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(1, 0, 0), Eigen::Vector3d(2, 0, 0)};
    m.numbers = {1, 2, 3};
    const ReducedModes r = reduced_modes(m, Eigen::MatrixXd::Identity(6, 6), 6, 6);
    ASSERT_EQ(r.lambda.size(), 6);
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(r.lambda(c), low, 1e-9 * low) << c;
  }
}

}  // namespace
}  // namespace kavir::importer
