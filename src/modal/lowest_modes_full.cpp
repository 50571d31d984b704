#include "modal/lowest_modes_full.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kavir {
namespace {

// LU factors of a tridiagonal matrix with partial pivoting: U has two
// superdiagonals (du, du2); dl holds the multipliers, swap whether rows i and
// i+1 were exchanged.
struct TriLu {
  Eigen::VectorXd dl, d, du, du2;
  std::vector<char> swap;
};

// Factors T - shift I. A pivot that vanishes is replaced by tiny, so that the
// solve stays finite: inverse iteration wants the near-singular system.
TriLu factor(const Eigen::VectorXd& diag, const Eigen::VectorXd& sub, double shift, double tiny) {
  const int n = static_cast<int>(diag.size());
  TriLu f;
  f.d = diag.array() - shift;
  f.dl = sub;
  f.du = sub;
  f.du2 = Eigen::VectorXd::Zero(std::max(n - 2, 0));
  f.swap.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i + 1 < n; ++i) {
    if (std::abs(f.d(i)) >= std::abs(f.dl(i))) {
      if (f.d(i) == 0.0) f.d(i) = tiny;
      const double fact = f.dl(i) / f.d(i);
      f.dl(i) = fact;
      f.d(i + 1) -= fact * f.du(i);
    } else {
      const double fact = f.d(i) / f.dl(i);
      f.d(i) = f.dl(i);
      f.dl(i) = fact;
      const double t = f.du(i);
      f.du(i) = f.d(i + 1);
      f.d(i + 1) = t - fact * f.d(i + 1);
      if (i + 2 < n) {
        f.du2(i) = f.du(i + 1);
        f.du(i + 1) = -fact * f.du(i + 1);
      }
      f.swap[static_cast<size_t>(i)] = 1;
    }
  }
  if (n > 0 && f.d(n - 1) == 0.0) f.d(n - 1) = tiny;
  return f;
}

void solve(const TriLu& f, Eigen::VectorXd& b) {
  const int n = static_cast<int>(b.size());
  for (int i = 0; i + 1 < n; ++i) {
    if (f.swap[static_cast<size_t>(i)]) std::swap(b(i), b(i + 1));
    b(i + 1) -= f.dl(i) * b(i);
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b(i);
    if (i + 1 < n) s -= f.du(i) * b(i + 1);
    if (i + 2 < n) s -= f.du2(i) * b(i + 2);
    b(i) = s / f.d(i);
  }
}

// Eigenvectors of the tridiagonal matrix for the given ascending eigenvalues.
// Vectors of eigenvalues closer than a cluster width are kept orthogonal to
// one another.
Eigen::MatrixXd tridiagonal_vectors(const Eigen::VectorXd& diag, const Eigen::VectorXd& sub,
                                    const Eigen::VectorXd& lambda) {
  const int n = static_cast<int>(diag.size());
  const int count = static_cast<int>(lambda.size());
  double tnorm = 0.0;
  for (int i = 0; i < n; ++i) {
    double row = std::abs(diag(i));
    if (i > 0) row += std::abs(sub(i - 1));
    if (i + 1 < n) row += std::abs(sub(i));
    tnorm = std::max(tnorm, row);
  }
  if (tnorm == 0.0) tnorm = 1.0;
  const double eps = std::numeric_limits<double>::epsilon();
  const double tiny = eps * tnorm;
  const double cluster = 1e-3 * tnorm;
  Eigen::MatrixXd Y(n, count);
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (int k = 0; k < count; ++k) {
    const TriLu f = factor(diag, sub, lambda(k), tiny);
    Eigen::VectorXd y(n);
    for (int i = 0; i < n; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      y(i) = 0.5 + static_cast<double>(seed >> 11) / 9007199254740992.0;
    }
    int first = k;  // first vector of the cluster of k
    while (first > 0 && lambda(k) - lambda(first - 1) <= cluster) --first;
    for (int it = 0; it < 4; ++it) {
      y /= y.norm();
      solve(f, y);
      for (int j = first; j < k; ++j) y -= Y.col(j).dot(y) * Y.col(j);
    }
    const double norm = y.norm();
    Y.col(k) = norm > 0.0 ? Eigen::VectorXd(y / norm) : Eigen::VectorXd::Zero(n);
  }
  return Y;
}

}  // namespace

Modes full_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count) {
  Modes out;
  out.path = ModesPath::kFull;
  const int nb = static_cast<int>(blocks.size());
  const int n = 6 * nb;
  // L^-1 of every block.
  std::vector<Block6> linv(static_cast<size_t>(nb));
  for (int b = 0; b < nb; ++b) {
    const Eigen::LLT<Block6> llt(blocks[static_cast<size_t>(b)]);
    linv[static_cast<size_t>(b)] = llt.matrixL().solve(Block6::Identity());
  }
  // A = L^-1 K L^-T, block row by block row, then block column by column.
  Eigen::MatrixXd A(n, n);
  for (int b = 0; b < nb; ++b)
    A.middleRows(6 * b, 6) = linv[static_cast<size_t>(b)] * K.middleRows(6 * b, 6);
  for (int b = 0; b < nb; ++b)
    A.middleCols(6 * b, 6) = A.middleCols(6 * b, 6) * linv[static_cast<size_t>(b)].transpose();
  A = 0.5 * (A + A.transpose()).eval();

  const Eigen::Tridiagonalization<Eigen::MatrixXd> tri(A);
  const Eigen::VectorXd diag = tri.diagonal();
  const Eigen::VectorXd sub = tri.subDiagonal();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es;
  es.computeFromTridiagonal(diag, sub, Eigen::EigenvaluesOnly);
  if (es.info() != Eigen::Success || !es.eigenvalues().allFinite()) {
    out.fault = "Eigenwertberechnung nicht konvergiert";
    return out;
  }
  out.lambda = es.eigenvalues().head(count);
  const Eigen::MatrixXd Y = tridiagonal_vectors(diag, sub, out.lambda);
  Eigen::MatrixXd X = tri.matrixQ() * Y;
  // x = L^-T y.
  for (int b = 0; b < nb; ++b)
    X.middleRows(6 * b, 6) = linv[static_cast<size_t>(b)].transpose() * X.middleRows(6 * b, 6);
  if (!X.allFinite()) {
    out.fault = "Eigenvektoren nicht endlich";
    return out;
  }
  out.vectors = X;
  out.ok = true;
  return out;
}

}  // namespace kavir
