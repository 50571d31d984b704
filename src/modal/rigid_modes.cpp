#include "modal/rigid_modes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kavir {

// The six rigid motions of the nodes about their centroid: translations t
// (columns 0-2) and rotations theta (columns 3-5), u_i = t + theta x (x_i - c),
// rotation dofs theta. The centroid as origin keeps the rotation columns from
// nearly repeating the translations when the model lies far from its origin;
// the span is the same for any origin.
Eigen::MatrixXd rigid_motions(const std::vector<Eigen::Vector3d>& pos) {
  const int nodes = static_cast<int>(pos.size());
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& p : pos) c += p;
  c /= static_cast<double>(nodes);  // nodes >= 1, checked by the caller
  Eigen::MatrixXd R = Eigen::MatrixXd::Zero(6 * nodes, 6);
  for (int i = 0; i < nodes; ++i) {
    const Eigen::Vector3d x = pos[static_cast<size_t>(i)] - c;
    Eigen::Matrix3d cross;  // u = theta x x = -[x]x theta
    cross << 0.0, x.z(), -x.y(), -x.z(), 0.0, x.x(), x.y(), -x.x(), 0.0;
    R.block<3, 3>(6 * i, 0).setIdentity();
    R.block<3, 3>(6 * i, 3) = cross;
    R.block<3, 3>(6 * i + 3, 3).setIdentity();
  }
  return R;
}

// The test, made free of units: with the Jacobi scaling D = diag(sqrt(K_ii))
// (a dof with zero, negative or non-finite diagonal carries no stiffness and
// keeps scale 1), K~ = D^-1 K D^-1 and R~ = D R, the six generalized
// eigenvalues mu of
//   (R~' K~ R~) a = mu (R~' diag(d) R~) a,   d_i = sum_j |K~_ij|,
// are the ratios. d bounds every quadratic form of K~ (|x' K~ x| <= x' diag(d)
// x), so mu lies in [-1, 1], and a rounding of the terms of K by a relative
// error e changes mu by at most e. A change of units scales K by a positive
// diagonal on both sides, which the Jacobi scaling takes out, and changes R
// only by a change of basis, which leaves mu alone: the ratios do not depend on
// the units. Note R~' K~ R~ = R' K R and R~' diag(d) R~ = R' diag(D^2 d) R.
//
// Motions that touch no dof with stiffness (e.g. the rotations of a single
// node whose rotation rows are all zero) have a zero denominator; K leaves them
// free, and their ratio is 0.
//
// Tolerance: rounding the terms of K to 9 significant digits (the listings'
// format) gives |mu| <= 5e-9 by the bound above. Measured (rigid_modes_test,
// generator frames of 1 to 50 nodes, three seeds, SI, millimetre-tonne-second
// and inch-pound-second, terms rounded to 9 digits):
//   free frames (support member without stiffness):  |mu| <= 9.4e-10
//   supported frames (one short support member):      mu >= 1.7e-5
//   28-member bracket clamped at one end:              mu  = 3.6e-3
// kRigidRatioTolerance = 1e-7 lies 20 times above the rounding bound (100
// times above the measured free ratios) and 170 times below the smallest
// supported one. A structure whose supports give less than 1e-7 of its own
// stiffness against a rigid motion counts as free in that motion.
Eigen::MatrixXd admissible_rigid_motions(const std::vector<Eigen::Vector3d>& pos,
                                         const std::vector<HeldTranslation>& held) {
  if (held.empty() || pos.empty()) return Eigen::MatrixXd::Identity(6, 6);
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& p : pos) c += p;
  c /= static_cast<double>(pos.size());  // not empty, checked above
  // The model's size: rotations times it are lengths, comparable with the
  // translations in any unit of length.
  double size = 0.0;
  for (const Eigen::Vector3d& p : pos) size = std::max(size, (p - c).norm());
  for (const HeldTranslation& h : held) size = std::max(size, (h.x - c).norm());
  if (!(size > 0.0) || !std::isfinite(size)) size = 1.0;
  // Normal matrix of the constraints u_axis(x) = 0, u = t + theta x (x - c),
  // in the unknowns (t, size theta).
  Eigen::Matrix<double, 6, 6> N = Eigen::Matrix<double, 6, 6>::Zero();
  for (const HeldTranslation& h : held) {
    const Eigen::Vector3d x = (h.x - c) / size;
    Eigen::Matrix<double, 6, 1> row = Eigen::Matrix<double, 6, 1>::Zero();
    row(h.axis) = 1.0;
    const Eigen::Vector3d e = Eigen::Vector3d::Unit(h.axis);
    row.tail<3>() = x.cross(e);  // e . (theta x x) = theta . (x x e)
    if (row.allFinite()) N += row * row.transpose();
  }
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> es(N);
  const double top = std::max(es.eigenvalues().maxCoeff(), 0.0);
  // Eigenvalues of N are squared singular values: 1e-12 of the largest is a
  // constraint a million times weaker than the strongest, which coordinates
  // written to six or more digits cannot give by rounding.
  std::vector<int> free;
  for (int j = 0; j < 6; ++j)
    if (!(es.eigenvalues()(j) > 1e-12 * top)) free.push_back(j);
  Eigen::MatrixXd A(6, static_cast<int>(free.size()));
  for (size_t k = 0; k < free.size(); ++k) {
    Eigen::Matrix<double, 6, 1> v = es.eigenvectors().col(free[k]);
    v.tail<3>() /= size;  // back to theta; size > 0
    A.col(static_cast<int>(k)) = v / v.norm();
  }
  // Orthonormal columns again after the unscaling.
  if (A.cols() > 0)
    A = Eigen::HouseholderQR<Eigen::MatrixXd>(A).householderQ() *
        Eigen::MatrixXd::Identity(6, A.cols());
  return A;
}

RigidModes rigid_body_modes(const Eigen::MatrixXd& K, const std::vector<Eigen::Vector3d>& pos,
                            const Eigen::MatrixXd& admissible) {
  RigidModes out;
  const int n = 6 * static_cast<int>(pos.size());
  if (n == 0 || K.rows() != n || K.cols() != n || !K.allFinite()) {
    out.basis = Eigen::MatrixXd::Zero(std::max<Eigen::Index>(K.rows(), 0), 0);
    return out;
  }
  for (const Eigen::Vector3d& p : pos)
    if (!p.allFinite()) {
      out.basis = Eigen::MatrixXd::Zero(n, 0);
      return out;
    }
  if (admissible.rows() != 6 || admissible.cols() == 0 || !admissible.allFinite()) {
    out.basis = Eigen::MatrixXd::Zero(n, 0);  // held against every rigid motion
    return out;
  }
  const Eigen::MatrixXd R = rigid_motions(pos) * admissible;
  const int m = static_cast<int>(R.cols());

  Eigen::VectorXd scale(n), weight(n);  // D_i, D_i^2 d_i
  for (int i = 0; i < n; ++i) scale(i) = K(i, i) > 0.0 ? std::sqrt(K(i, i)) : 1.0;
  for (int i = 0; i < n; ++i) {
    double d = 0.0;
    for (int j = 0; j < n; ++j)
      d += std::abs(K(i, j)) / (scale(i) * scale(j));  // scale >= tiny > 0
    weight(i) = scale(i) * scale(i) * d;
  }
  Eigen::MatrixXd A = R.transpose() * (K * R);
  A = 0.5 * (A + A.transpose()).eval();
  Eigen::MatrixXd B = R.transpose() * weight.asDiagonal() * R;
  B = 0.5 * (B + B.transpose()).eval();

  // Bring B to unit diagonal, so that translation and rotation columns of very
  // different size (lengths in metres or millimetres) weigh alike in the rank
  // decision below. A column without weight keeps scale 1.
  Eigen::VectorXd s(m);
  for (int j = 0; j < m; ++j) s(j) = B(j, j) > 0.0 ? std::sqrt(B(j, j)) : 1.0;
  const Eigen::MatrixXd Bn = s.asDiagonal().inverse() * B * s.asDiagonal().inverse();
  const Eigen::MatrixXd An = s.asDiagonal().inverse() * A * s.asDiagonal().inverse();

  // Directions of B's null space carry no stiffness at all (K r = 0 exactly
  // there): ratio 0. The rest: the generalized problem on B's range.
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eb(Bn);
  const double bmax = std::max(eb.eigenvalues().maxCoeff(), 0.0);
  std::vector<int> null_dirs, kept;
  for (int j = 0; j < m; ++j) (eb.eigenvalues()(j) > 1e-12 * bmax ? kept : null_dirs).push_back(j);

  std::vector<double> mu;
  std::vector<Eigen::VectorXd> coef;  // a, in the columns of R
  for (int j : null_dirs) {
    mu.push_back(0.0);
    coef.push_back(s.asDiagonal().inverse() * eb.eigenvectors().col(j));
  }
  if (!kept.empty()) {
    Eigen::MatrixXd W(m, static_cast<int>(kept.size()));
    for (size_t c = 0; c < kept.size(); ++c)  // eigenvalue > 1e-12 bmax > 0
      W.col(static_cast<int>(c)) =
          eb.eigenvectors().col(kept[c]) / std::sqrt(eb.eigenvalues()(kept[c]));
    Eigen::MatrixXd C = W.transpose() * An * W;
    C = 0.5 * (C + C.transpose()).eval();
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ec(C);
    for (int c = 0; c < static_cast<int>(kept.size()); ++c) {
      mu.push_back(ec.eigenvalues()(c));
      coef.push_back(s.asDiagonal().inverse() * W * ec.eigenvectors().col(c));
    }
  }

  std::vector<int> order(static_cast<size_t>(m));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return std::abs(mu[static_cast<size_t>(a)]) < std::abs(mu[static_cast<size_t>(b)]);
  });
  std::vector<Eigen::VectorXd> free;
  for (int j : order) {
    const double m = mu[static_cast<size_t>(j)];
    out.ratio.push_back(m);
    if (std::abs(m) < kRigidRatioTolerance) free.push_back(R * coef[static_cast<size_t>(j)]);
  }
  out.count = static_cast<int>(free.size());
  out.basis.resize(n, out.count);
  for (int c = 0; c < out.count; ++c) {
    const double norm = free[static_cast<size_t>(c)].norm();  // R has full column rank: > 0
    out.basis.col(c) = norm > 0.0 ? Eigen::VectorXd(free[static_cast<size_t>(c)] / norm)
                                  : free[static_cast<size_t>(c)];
  }
  return out;
}

}  // namespace kavir
