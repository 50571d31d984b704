#include "ccx/reduced_modes.h"

#include <Spectra/SymGEigsShiftSolver.h>

#include <algorithm>
#include <memory>

#include "ccx/import_error.h"
#include "ccx/sparse_factor.h"
#include "check/rigid_modes.h"

namespace kavir::ccx {

ReducedModes reduced_modes(const Reduced& red, const std::vector<Eigen::Vector3d>& pos, int count) {
  const int n = static_cast<int>(red.K.rows());
  if (Eigen::LLT<Eigen::MatrixXd>(red.M).info() != Eigen::Success)
    throw ImportError(
        "the reduced mass matrix is not positive definite: some motion of the masters carries "
        "no mass");
  Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(red.K, red.M);
  if (es.info() != Eigen::Success)
    throw ImportError("the eigenvalues of the reduced model cannot be computed");

  ReducedModes out;
  const RigidModes rigid = rigid_body_modes(red.K, pos);
  out.rigid = rigid.count;
  out.rigid_ratio = rigid.ratio;
  // The rigid-body modes are the lowest: eigenvalues zero to rounding
  // (possibly tiny negative) against positive elastic ones.
  const int elastic = n - out.rigid;
  const int take = std::clamp(count, 0, elastic);
  out.lambda = es.eigenvalues().segment(out.rigid, take);
  out.vectors = es.eigenvectors().middleCols(out.rigid, take);
  return out;
}

namespace {

using Sparse = Eigen::SparseMatrix<double>;

// y = (K - sigma M)^-1 x, by one sparse factorisation per shift.
class ShiftInvert {
 public:
  using Scalar = double;
  ShiftInvert(const Sparse& K, const Sparse& M) : K_(K), M_(M) {}
  Eigen::Index rows() const { return K_.rows(); }
  Eigen::Index cols() const { return K_.cols(); }
  void set_shift(double sigma) {
    factor_ = std::make_unique<SparseFactor>(Sparse(K_ - sigma * M_));
    ok_ = factor_->bad_column() < 0;
  }
  void perform_op(const double* x, double* y) const {
    Eigen::MatrixXd b = Eigen::Map<const Eigen::VectorXd>(x, rows());
    factor_->solve(b);
    Eigen::Map<Eigen::VectorXd>(y, rows()) = b;
  }
  bool ok() const { return ok_; }

 private:
  const Sparse& K_;
  const Sparse& M_;
  std::unique_ptr<SparseFactor> factor_;
  bool ok_ = false;
};

// y = M x with M stored as its upper triangle.
class MassProduct {
 public:
  using Scalar = double;
  explicit MassProduct(const Sparse& M) : M_(M) {}
  Eigen::Index rows() const { return M_.rows(); }
  Eigen::Index cols() const { return M_.cols(); }
  void perform_op(const double* x, double* y) const {
    Eigen::Map<const Eigen::VectorXd> xv(x, rows());
    Eigen::Map<Eigen::VectorXd> yv(y, rows());
    yv.noalias() = M_.selfadjointView<Eigen::Upper>() * xv;
  }

 private:
  const Sparse& M_;
};

}  // namespace

Eigen::VectorXd full_model_eigenvalues(const FullModel& full, int count, double sigma) {
  const Eigen::Index n = full.K.rows();
  if (count < 1 || n < 3) return {};
  const Eigen::Index nev = std::min<Eigen::Index>(count, n - 2);
  const Eigen::Index ncv = std::min<Eigen::Index>(std::max<Eigen::Index>(2 * nev + 1, 20), n);
  ShiftInvert op(full.K, full.M);
  MassProduct bop(full.M);
  try {
    Spectra::SymGEigsShiftSolver<ShiftInvert, MassProduct, Spectra::GEigsMode::ShiftInvert> eigs(
        op, bop, nev, ncv, sigma);
    if (!op.ok()) return {};
    eigs.init();
    eigs.compute(Spectra::SortRule::LargestMagn, 1000, 1e-10, Spectra::SortRule::SmallestAlge);
    if (eigs.info() != Spectra::CompInfo::Successful) return {};
    return eigs.eigenvalues();
  } catch (const std::exception&) {
    // Spectra throws on a breakdown of the iteration (e.g. a zero M-norm).
    return {};
  }
}

}  // namespace kavir::ccx
