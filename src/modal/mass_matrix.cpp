#include "modal/mass_matrix.h"

#include <cmath>

namespace kavir {
namespace {

// [d]x, the matrix of the cross product d x v.
Eigen::Matrix3d skew(double dx, double dy, double dz) {
  Eigen::Matrix3d s;
  s << 0.0, -dz, dy, dz, 0.0, -dx, -dy, dx, 0.0;
  return s;
}

}  // namespace

Block6 body_block(double m, double jxx, double jyy, double jzz, double dx, double dy, double dz) {
  const Eigen::Matrix3d D = skew(dx, dy, dz);
  Block6 b;
  b.topLeftCorner<3, 3>() = m * Eigen::Matrix3d::Identity();
  b.topRightCorner<3, 3>() = -m * D;
  b.bottomLeftCorner<3, 3>() = m * D;
  b.bottomRightCorner<3, 3>() =
      Eigen::Vector3d(jxx, jyy, jzz).asDiagonal().toDenseMatrix() - m * D * D;
  return b;
}

Block6 body_block(const ModelStore& S, int i) {
  return body_block(S.BODYPROP(4 * i - 3), S.BODYPROP(4 * i - 2), S.BODYPROP(4 * i - 1),
                    S.BODYPROP(4 * i), S.OFFX(i), S.OFFY(i), S.OFFZ(i));
}

int model_order(int NMASS) {
  return NMASS >= 1 && NMASS <= kMaxBodies ? 6 * NMASS : 0;
}

std::string mass_fault(const ModelStore& S) {
  const int n = model_order(S.NMASS) / 6;
  for (int i = 1; i <= n; ++i) {
    const std::string body = "Koerper " + std::to_string(i);
    const Block6 b = body_block(S, i);
    if (!b.allFinite()) return body + ": Masse, Traegheitsmoment oder Versatz nicht endlich";
    if (!(S.BODYPROP(4 * i - 3) > 0.0)) return body + ": Masse nicht positiv";
    // The block is symmetric by construction; its smallest eigenvalue against
    // its largest tells a singular block from a merely small one.
    const Eigen::SelfAdjointEigenSolver<Block6> es(b, Eigen::EigenvaluesOnly);
    const double lo = es.eigenvalues()(0), hi = es.eigenvalues()(5);
    if (!(lo > 1e-12 * hi)) return body + ": Massenmatrix singulaer oder indefinit";
  }
  return {};
}

Eigen::MatrixXd stiffness_matrix(const CommonArea& C, int n) {
  Eigen::MatrixXd k(n, n);
  for (int r = 1; r <= n; ++r)
    for (int c = r; c <= n; ++c) k(r - 1, c - 1) = k(c - 1, r - 1) = C.KMAT(packed_index(n, r, c));
  return k;
}

Eigen::MatrixXd mass_matrix(const ModelStore& S) {
  std::vector<Block6> blocks;
  for (int i = 1; i <= model_order(S.NMASS) / 6; ++i) blocks.push_back(body_block(S, i));
  return block_diagonal(blocks);
}

Eigen::MatrixXd block_diagonal(const std::vector<Block6>& blocks) {
  const int n = 6 * static_cast<int>(blocks.size());
  Eigen::MatrixXd m = Eigen::MatrixXd::Zero(n, n);
  for (size_t b = 0; b < blocks.size(); ++b) m.block<6, 6>(6 * b, 6 * b) = blocks[b];
  return m;
}

Eigen::MatrixXd mass_times(const std::vector<Block6>& blocks, const Eigen::MatrixXd& X) {
  Eigen::MatrixXd Y(X.rows(), X.cols());
  for (size_t b = 0; b < blocks.size(); ++b) {
    const Eigen::Index r = 6 * static_cast<Eigen::Index>(b);
    Y.middleRows<6>(r).noalias() = blocks[b] * X.middleRows<6>(r);
  }
  return Y;
}

}  // namespace kavir
