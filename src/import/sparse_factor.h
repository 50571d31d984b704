// Cholesky factorisation of a sparse symmetric positive definite matrix (its
// upper triangle) and solves with many right-hand sides at once. The build
// takes CHOLMOD (supernodal, with BLAS) where SuiteSparse is installed, and
// Eigen's simplicial LDLT otherwise; the measured difference on a solid model
// of 100,000 degrees of freedom is minutes against seconds.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <memory>

namespace kavir::importer {

class SparseFactor {
 public:
  // A pivot below this fraction of its diagonal term means the matrix is
  // singular to rounding (a mechanism): sound models measured here keep
  // their pivots above 1e-6 of the diagonal, the pivots of a mechanism are
  // rounding, near 1e-16.
  static constexpr double kVanishingPivot = 1e-11;

  explicit SparseFactor(const Eigen::SparseMatrix<double>& upper);
  ~SparseFactor();
  SparseFactor(const SparseFactor&) = delete;
  SparseFactor& operator=(const SparseFactor&) = delete;

  // -1 when the factorisation holds; else the column (in the matrix's own
  // order) where it is not positive definite or its pivot vanished.
  int bad_column() const { return bad_; }

  // b := A^-1 b, every column at once.
  void solve(Eigen::MatrixXd& b) const;

  // Which implementation this build uses, for the summary.
  static const char* name();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int bad_ = -1;
};

}  // namespace kavir::importer
