#include "modal/lowest_modes_partial.h"

#include <Spectra/SymGEigsShiftSolver.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace kavir {
namespace {

// Shifts tried, sigma = -delta s with s the largest K_ii / M_ii (a Rayleigh
// quotient, so at most the largest eigenvalue; it has the unit of the
// eigenvalues, 1/s^2, in any system of units). The rigid-body modes of a free
// structure have eigenvalues of either sign at the rounding level of K, a few
// 1e-10 s for terms printed to 9 digits: the first shift lies below them; the
// second one is for a K rounded more coarsely. The lowest eigenvalue of a
// supported structure lies far above the first shift (1e-6 s and more on the
// generated frames), which therefore barely slows the iteration.
constexpr double kShifts[] = {1e-8, 1e-5};

// Convergence of a Ritz pair (Spectra's test): residual of the shifted and
// inverted problem at most kTolerance nu. The error of the eigenvector is at
// most that residual over the gap to the nearest other nu, relative to nu:
// about 1e-11 / 0.05 = 2e-10 between the closest wanted modes of the 50-body
// frames.
constexpr double kTolerance = 1e-11;

// Restarts of the Lanczos basis before the iteration counts as not converged;
// a 50-body frame needs 2 or 3.
constexpr int kRestarts = 30;

// The checks of the result, both on unit-free quantities (x of unit modal
// mass): the residual K x - lambda M x in the norm of M^-1 against s (a
// converged pair stays below 1e-11 times the largest eigenvalue), and
// X^T M X against the unit matrix (a Lanczos iteration that lost
// orthogonality returns some mode twice).
constexpr double kResidual = 1e-8;
constexpr double kOrthonormal = 1e-8;

// No eigenvalue but the count found may lie below
//   tau = lambda_count + kCountMargin (lambda_count - sigma):
// a Lanczos iteration from one start vector finds one mode of a repeated
// eigenvalue only (the others by rounding, if ever), and only a count of the
// eigenvalues below tau tells. The margin keeps tau clear of lambda_count for
// the rounding of the factorisation; a next eigenvalue within it (a repeated
// eigenvalue across the cut) fails the test too, and the full way decides.
constexpr double kCountMargin = 1e-6;

// Lanczos basis for count modes; 2 count + 5 needs the fewest solves on the
// 50-body frames (fewer vectors restart more often, more cost more solves
// before the first test of convergence).
int basis_size(int count) {
  return std::max(2 * count + 5, 20);
}

// K - x M, dense.
Eigen::MatrixXd shifted(const Eigen::MatrixXd& K, const std::vector<Block6>& mass, double x) {
  Eigen::MatrixXd A = K;
  for (size_t b = 0; b < mass.size(); ++b) {
    const Eigen::Index r = 6 * static_cast<Eigen::Index>(b);
    A.block<6, 6>(r, r) -= x * mass[b];
  }
  return A;
}

// y = (K - sigma M)^-1 x by a Cholesky factorisation of K - sigma M, over the
// nonzero blocks of K when pattern is given, else dense.
class ShiftedSolve {
 public:
  using Scalar = double;
  ShiftedSolve(const Eigen::MatrixXd& K, const std::vector<Block6>& mass,
               const BlockPattern* pattern)
      : K_(K), mass_(mass), pattern_(pattern) {}
  Eigen::Index rows() const { return K_.rows(); }
  Eigen::Index cols() const { return K_.rows(); }
  void set_shift(double sigma) {
    if (pattern_) {
      ok_ = block_cholesky(*pattern_, K_, mass_, sigma, blocks_);
      return;
    }
    dense_ = shifted(K_, mass_, sigma);
    // In place: the lower triangle of dense_ becomes C. Values that are not
    // finite cannot arise: K, M and sigma are finite and C is bounded by them.
    const Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(dense_);
    ok_ = llt.info() == Eigen::Success;
  }
  void perform_op(const double* x, double* y) const {
    Eigen::Map<Eigen::VectorXd> out(y, rows());
    out = Eigen::Map<const Eigen::VectorXd>(x, rows());
    if (pattern_) {
      block_solve(*pattern_, blocks_, y);
      return;
    }
    const auto C = dense_.triangularView<Eigen::Lower>();
    C.solveInPlace(out);
    C.transpose().solveInPlace(out);
  }
  bool ok() const { return ok_; }

 private:
  const Eigen::MatrixXd& K_;
  const std::vector<Block6>& mass_;
  const BlockPattern* pattern_;
  Eigen::MatrixXd dense_;
  BlockFactor blocks_;
  bool ok_ = false;
};

// y = M x with the block-diagonal mass matrix.
class MassProduct {
 public:
  using Scalar = double;
  explicit MassProduct(const std::vector<Block6>& mass) : mass_(mass) {}
  Eigen::Index rows() const { return 6 * static_cast<Eigen::Index>(mass_.size()); }
  Eigen::Index cols() const { return rows(); }
  void perform_op(const double* x, double* y) const {
    Eigen::Map<Eigen::VectorXd>(y, rows()) =
        mass_times(mass_, Eigen::Map<const Eigen::VectorXd>(x, rows()));
  }

 private:
  const std::vector<Block6>& mass_;
};

using Solver =
    Spectra::SymGEigsShiftSolver<ShiftedSolve, MassProduct, Spectra::GEigsMode::ShiftInvert>;

Modes declined(const char* why) {
  Modes out;
  out.path = ModesPath::kPartial;
  out.fault = why;
  return out;
}

// Whether no eigenvalue other than the count found lies below tau, for a
// dense K: K - tau M with the modes found lifted to tau - sigma > 0,
//   W = K - tau M + sum_j c_j (M x_j)(M x_j)^T,  c_j = 2 tau - sigma - lambda_j,
// has the eigenvalues tau - sigma (the modes found; x_j^T M x_j = 1) and
// lambda_i - tau (all others, M-orthogonal to them), so it is positive definite
// exactly when none of the others lies below tau. One Cholesky factorisation,
// cheaper than counting the inertia of K - tau M by a pivoted LDL^T.
bool dense_none_missed(const Eigen::MatrixXd& K, const std::vector<Block6>& mass, const Modes& m,
                       double sigma, double tau) {
  Eigen::MatrixXd W = shifted(K, mass, tau);
  // c_j > 0 when lambda_j <= lambda_count < tau and sigma < tau; modes that do
  // not fit that cannot be counted this way.
  const Eigen::VectorXd c = (2.0 * tau - sigma) - m.lambda.array();
  if (!(c.array() > 0.0).all() || !c.allFinite()) return false;
  const Eigen::MatrixXd U = mass_times(mass, m.vectors) * c.cwiseSqrt().asDiagonal();
  W.selfadjointView<Eigen::Lower>().rankUpdate(U);
  const Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>> llt(W);
  return llt.info() == Eigen::Success;
}

}  // namespace

bool modes_complete(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks,
                    const BlockPattern* pattern, const Modes& m, double sigma) {
  const int count = static_cast<int>(m.lambda.size());
  if (count == 0) return true;
  const double last = m.lambda(count - 1);
  // last > sigma for modes of K - sigma M positive definite; a tau not above
  // last fails the count (fewer than count below it).
  const double tau = last + kCountMargin * (last - sigma);
  return pattern ? block_count_below(*pattern, K, blocks, tau) == count
                 : dense_none_missed(K, blocks, m, sigma, tau);
}

const char* modes_check_fault(const Eigen::MatrixXd& K, const std::vector<Block6>& mass,
                              const BlockPattern* pattern, double s, const Modes& m) {
  const Eigen::MatrixXd MX = mass_times(mass, m.vectors);
  const Eigen::MatrixXd G = m.vectors.transpose() * MX;
  const int count = static_cast<int>(m.lambda.size());
  if (!((G - Eigen::MatrixXd::Identity(count, count)).cwiseAbs().maxCoeff() <= kOrthonormal))
    return "vectors not M-orthonormal";
  Eigen::MatrixXd R =
      pattern ? block_times(*pattern, K, m.vectors) : Eigen::MatrixXd(K * m.vectors);
  R -= MX * m.lambda.asDiagonal();
  // r^T M^-1 r blockwise: |L^-1 r_b|^2 with M_b = L L^T (positive definite).
  Eigen::VectorXd norm2 = Eigen::VectorXd::Zero(count);
  for (size_t b = 0; b < mass.size(); ++b) {
    const Eigen::LLT<Block6> llt(mass[b]);
    const Eigen::MatrixXd y =
        llt.matrixL().solve(R.middleRows<6>(6 * static_cast<Eigen::Index>(b)));
    norm2 += y.colwise().squaredNorm().transpose();
  }
  const double limit = kResidual * s;
  if (!((norm2.array() <= limit * limit).all())) return "residual too large";
  return "";
}

bool partial_pays(int order, int count) {
  return count >= 1 && 2 * basis_size(count) <= order;
}

Modes partial_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count) {
  const int n = static_cast<int>(K.rows());
  double s = 0.0;
  for (int i = 0; i < n; ++i) {
    const double m =
        blocks[static_cast<size_t>(i / 6)](i % 6, i % 6);  // > 0: block positive definite
    s = std::max(s, K(i, i) / m);
  }
  if (!(s > 0.0) || !std::isfinite(s)) return declined("no positive stiffness on the diagonal");
  const BlockPattern pattern = block_pattern(K);
  const BlockPattern* sparse = block_path_pays(pattern) ? &pattern : nullptr;
  for (const double delta : kShifts) {
    const double sigma = -delta * s;
    ShiftedSolve op(K, blocks, sparse);
    MassProduct mass(blocks);
    Modes out;
    out.path = ModesPath::kPartial;
    try {
      Solver eigs(op, mass, count, basis_size(count), sigma);
      if (!op.ok()) continue;  // an eigenvalue below sigma: the next, lower shift
      eigs.init();
      eigs.compute(Spectra::SortRule::LargestMagn, kRestarts, kTolerance,
                   Spectra::SortRule::SmallestAlge);
      if (eigs.info() != Spectra::CompInfo::Successful) return declined("not converged");
      out.lambda = eigs.eigenvalues();
      out.vectors = eigs.eigenvectors();
    } catch (const std::exception&) {
      // Spectra throws on a breakdown of the iteration.
      return declined("iteration broke down");
    }
    if (out.lambda.size() != count || !out.lambda.allFinite() || !out.vectors.allFinite())
      return declined("incomplete result");
    const char* fault = modes_check_fault(K, blocks, sparse, s, out);
    if (*fault) return declined(fault);
    if (!modes_complete(K, blocks, sparse, out, sigma))
      return declined("modes missed below the last one found");
    out.ok = true;
    return out;
  }
  return declined("K - sigma M not positive definite");
}

}  // namespace kavir
