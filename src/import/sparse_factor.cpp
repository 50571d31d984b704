#include "import/sparse_factor.h"

#include <algorithm>
#include <cmath>

#ifdef KAVIR_HAVE_CHOLMOD
#include <cholmod.h>
#else
#include <Eigen/SparseCholesky>
#endif

namespace kavir::importer {

#ifdef KAVIR_HAVE_CHOLMOD

struct SparseFactor::Impl {
  cholmod_common common;
  cholmod_factor* L = nullptr;
  int n = 0;
  Impl() {
    cholmod_start(&common);
    // The library reports through its return status, which the callers
    // turn into messages of their own; it never prints on its own.
    common.print = 0;
    common.error_handler = nullptr;
  }
  ~Impl() {
    if (L) cholmod_free_factor(&L, &common);
    cholmod_finish(&common);
  }
};

const char* SparseFactor::name() {
  return "CHOLMOD supernodal";
}

SparseFactor::SparseFactor(const Eigen::SparseMatrix<double>& upper)
    : impl_(std::make_unique<Impl>()) {
  Impl& I = *impl_;
  I.n = static_cast<int>(upper.rows());
  I.common.supernodal = CHOLMOD_SUPERNODAL;
  I.common.final_ll = 1;
  I.common.quick_return_if_not_posdef = 1;
  Eigen::SparseMatrix<double> a = upper;
  a.makeCompressed();
  cholmod_sparse A{};
  A.nrow = A.ncol = static_cast<size_t>(I.n);
  A.nzmax = static_cast<size_t>(a.nonZeros());
  A.p = a.outerIndexPtr();
  A.i = a.innerIndexPtr();
  A.x = a.valuePtr();
  A.stype = 1;  // upper triangle stored
  A.itype = CHOLMOD_INT;
  A.xtype = CHOLMOD_REAL;
  A.dtype = CHOLMOD_DOUBLE;
  A.sorted = 1;
  A.packed = 1;
  I.L = cholmod_analyze(&A, &I.common);
  if (!I.L) {
    bad_ = 0;
    return;
  }
  cholmod_factorize(&A, I.L, &I.common);
  const int* perm = static_cast<const int*>(I.L->Perm);
  if (I.common.status == CHOLMOD_NOT_POSDEF || I.L->minor < I.L->n) {
    bad_ = perm[I.L->minor];
    return;
  }
  if (I.common.status < CHOLMOD_OK) {
    bad_ = 0;
    return;
  }
  // Pivots against the diagonal: L(k,k)^2 with A(p,p), p = Perm[k].
  const Eigen::VectorXd diag = a.diagonal();
  const auto* super = static_cast<const int*>(I.L->super);
  const auto* pi = static_cast<const int*>(I.L->pi);
  const auto* px = static_cast<const int*>(I.L->px);
  const auto* x = static_cast<const double*>(I.L->x);
  for (size_t s = 0; s < I.L->nsuper; ++s) {
    const int k1 = super[s], k2 = super[s + 1];
    const int nsrow = pi[s + 1] - pi[s];
    for (int k = k1; k < k2; ++k) {
      const int jj = k - k1;
      const double l = x[px[s] + jj * nsrow + jj];
      const int p = perm[k];
      if (!(l * l > kVanishingPivot * diag(p))) {
        bad_ = p;
        return;
      }
    }
  }
}

SparseFactor::~SparseFactor() = default;

void SparseFactor::solve(Eigen::MatrixXd& b) const {
  Impl& I = *impl_;
  // Blocks of columns: the supernodal solve works on a block as on a dense
  // matrix (BLAS 3), and its result, a copy, stays small.
  constexpr Eigen::Index kBlock = 64;
  for (Eigen::Index c0 = 0; c0 < b.cols(); c0 += kBlock) {
    const Eigen::Index nc = std::min(kBlock, b.cols() - c0);
    cholmod_dense B{};
    B.nrow = static_cast<size_t>(b.rows());
    B.ncol = static_cast<size_t>(nc);
    B.nzmax = B.nrow * B.ncol;
    B.d = B.nrow;
    B.x = b.col(c0).data();
    B.xtype = CHOLMOD_REAL;
    B.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* X = cholmod_solve(CHOLMOD_A, I.L, &B, &I.common);
    std::copy_n(static_cast<const double*>(X->x), b.rows() * nc, b.col(c0).data());
    cholmod_free_dense(&X, &I.common);
  }
}

#else

struct SparseFactor::Impl {
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Upper> ldlt;
};

const char* SparseFactor::name() {
  return "Eigen simplicial LDLT";
}

SparseFactor::SparseFactor(const Eigen::SparseMatrix<double>& upper)
    : impl_(std::make_unique<Impl>()) {
  impl_->ldlt.compute(upper);
  if (impl_->ldlt.info() != Eigen::Success) {
    bad_ = 0;
    return;
  }
  const Eigen::VectorXd diag = upper.diagonal();
  const auto& perm = impl_->ldlt.permutationP();
  const Eigen::VectorXd d = impl_->ldlt.vectorD();
  for (int s = 0; s < diag.size(); ++s) {
    const int i = perm.indices()(s);  // position of column s in the factorisation
    if (!(d(i) > kVanishingPivot * diag(s))) {
      bad_ = s;
      return;
    }
  }
}

SparseFactor::~SparseFactor() = default;

void SparseFactor::solve(Eigen::MatrixXd& b) const {
  b = impl_->ldlt.solve(b).eval();
}

#endif

}  // namespace kavir::importer
