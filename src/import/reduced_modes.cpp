#include "import/reduced_modes.h"

#include <Spectra/SymGEigsShiftSolver.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "import/import_error.h"
#include "import/sparse_factor.h"
#include "modal/rigid_modes.h"

namespace kavir::importer {

namespace {

// Eigenpairs of (K, M) from the inverse problem about a shift sigma below the
// lowest eigenvalue (inverse_problem): the lowest lambda come out accurate
// relative to themselves. A dense solve of (K, M) gives every lambda to
// rounding of the largest one, which for the lowest of a stiff model can be
// a large part of it. Empty when K - sigma M is not positive definite.
bool inverse_pairs(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M, double sigma,
                   Eigen::VectorXd& lambda, Eigen::MatrixXd& vectors) {
  const Eigen::LLT<Eigen::MatrixXd> llt(K - sigma * M);
  if (llt.info() != Eigen::Success) return false;
  const InverseProblem inv = inverse_problem(llt, M);
  if (!inv.ok) return false;
  const Eigen::Index n = K.rows();
  lambda.resize(n);
  vectors.resize(n, n);
  for (Eigen::Index j = 0; j < n; ++j) {
    const Eigen::Index k = n - 1 - j;  // descending nu: ascending lambda
    const double nu = inv.es.eigenvalues()(k);
    if (!(nu > 0.0)) return false;  // M positive definite gives nu > 0
    lambda(j) = sigma + 1.0 / nu;
    const Eigen::VectorXd x = inv.vector(k);
    const double m = x.dot(M * x);
    if (!(m > 0.0)) return false;
    vectors.col(j) = x / std::sqrt(m);
  }
  return true;
}

}  // namespace

namespace {

// A degree of freedom whose mass (diagonal term) is below this fraction of
// the largest of its kind carries none: its inertia is left out.
constexpr double kNoMass = 1e-13;

// The degrees of freedom that carry mass (a) and those that do not (o).
void split_by_mass(const Eigen::MatrixXd& M, std::vector<int>& a, std::vector<int>& o) {
  const Eigen::Index n = M.rows();
  double largest[2] = {0.0, 0.0};  // translations, rotations
  for (Eigen::Index i = 0; i < n; ++i) largest[i % 6 >= 3] = std::max(largest[i % 6 >= 3], M(i, i));
  for (Eigen::Index i = 0; i < n; ++i)
    (M(i, i) > kNoMass * largest[i % 6 >= 3] ? a : o).push_back(static_cast<int>(i));
}

// The modes of a model whose mass matrix is singular in directions that are
// no single degree of freedom.
ReducedModes general_modes(const MastersModel& model, int rigid, int count, ReducedModes out) {
  const Eigen::Index n = model.K.rows();
  const ScaledPairs p =
      lowest_pairs_dense(model.K, model.M, Eigen::MatrixXd::Zero(n, n), rigid + count);
  if (!p.fault.empty())
    throw ImportError("the masters' model: " + (p.null_rows.empty()
                                                    ? p.fault
                                                    : null_motions_text(p, model.numbers, "node")));
  const Eigen::Index found = p.lambda.size();
  const Eigen::Index skip = std::min<Eigen::Index>(rigid, found);
  const Eigen::Index take = std::clamp<Eigen::Index>(count, 0, found - skip);
  out.lambda = p.lambda.segment(skip, take);
  out.vectors = p.vectors.middleCols(skip, take);
  return out;
}

}  // namespace

ReducedModes reduced_modes(const MastersModel& model, const Eigen::MatrixXd& admissible, int count,
                           int rigid) {
  ReducedModes out;
  out.rigid = rigid;
  out.rigid_ratio = rigid_body_modes(model.K, model.pos, admissible).ratio;

  // Static condensation of the degrees of freedom without mass: K_c = K_aa -
  // K_ao K_oo^-1 K_oa, M_c = M_aa, and x_o = -K_oo^-1 K_oa x_a.
  std::vector<int> a, o;
  split_by_mass(model.M, a, o);
  out.massless = static_cast<int>(o.size());
  Eigen::MatrixXd K = model.K, M = model.M, recover;
  bool massless_mix = false;
  if (!o.empty()) {
    const Eigen::LLT<Eigen::MatrixXd> koo(model.K(o, o));
    if (koo.info() != Eigen::Success) {
      massless_mix = true;  // the general solve below names what has neither
    } else {
      recover = -koo.solve(model.K(o, a));
      K = model.K(a, a) + model.K(a, o) * recover;
      K = 0.5 * (K + K.transpose()).eval();
      M = model.M(a, a);
    }
  }
  // Motions without mass that are mixes of degrees of freedom (beams
  // without rotary inertia leave such): the inverse problem about a shift
  // below zero takes a singular M as it is, its massless directions having
  // no finite eigenvalue.
  if (massless_mix || Eigen::LLT<Eigen::MatrixXd>(M).info() != Eigen::Success)
    return general_modes(model, rigid, count, out);
  const int n = static_cast<int>(K.rows());
  Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(K, M);
  if (es.info() != Eigen::Success)
    throw ImportError("the eigenvalues of the reduced model cannot be computed");

  // The rigid-body modes are the lowest: eigenvalues zero to rounding
  // (possibly tiny negative) against positive elastic ones. Without mass at
  // some degrees of freedom fewer may be left than K has.
  const int rigid_here = std::min(out.rigid, n);
  const int elastic = n - rigid_here;
  const int take = std::clamp(count, 0, elastic);
  Eigen::VectorXd lambda = es.eigenvalues();
  Eigen::MatrixXd vectors = es.eigenvectors();
  if (elastic > 0) {
    // The shift: 0 for a supported model, else a hundredth of the lowest
    // elastic eigenvalue below zero (the rigid modes then have nu = 100 /
    // lambda_1, the elastic ones nu <= 1 / lambda_1). Tried lower when the
    // estimate of lambda_1 was too poor for K - sigma M to be definite.
    const double first = std::abs(es.eigenvalues()(rigid_here));
    double sigma = out.rigid == 0 ? 0.0 : -0.01 * first;
    for (int attempt = 0; attempt < 4; ++attempt) {
      Eigen::VectorXd l;
      Eigen::MatrixXd v;
      if (inverse_pairs(K, M, sigma, l, v)) {
        lambda = l;
        vectors = v;
        break;
      }
      sigma = sigma == 0.0 ? -0.01 * first : 10.0 * sigma;
      if (!(sigma < 0.0)) break;  // first == 0: no scale to shift by
    }
  }
  out.lambda = lambda.segment(rigid_here, take);
  if (o.empty()) {
    out.vectors = vectors.middleCols(rigid_here, take);
  } else {
    out.vectors.setZero(model.K.rows(), take);
    const Eigen::MatrixXd xa = vectors.middleCols(rigid_here, take);
    out.vectors(a, Eigen::all) = xa;
    out.vectors(o, Eigen::all) = recover * xa;
  }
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

Eigen::VectorXd full_model_eigenvalues(const Sparse& K, const Sparse& M, int count, double sigma,
                                       double scale) {
  const ScaledPairs p = whole_model_pairs(K, M, nullptr, count, sigma, scale);
  if (!p.fault.empty()) return {};
  return p.lambda;
}

ScaledPairs whole_model_pairs(const Sparse& K, const Sparse& M, const Sparse* E, int count,
                              double sigma, double scale) {
  ScaledPairs out;
  out.fault = "the eigenvalue iteration of the whole model did not converge";
  const Eigen::Index n = K.rows();
  if (count < 1 || n < 3) return out;
  const Eigen::Index nev = std::min<Eigen::Index>(count, n - 2);
  const Eigen::Index ncv = std::min<Eigen::Index>(std::max<Eigen::Index>(2 * nev + 1, 20), n);
  // K x = lambda M x is solved as K x = (lambda / s) (s M) x with s the size
  // of the eigenvalues sought: the iteration then works on numbers near 1,
  // where its convergence test (relative to the Ritz value, but absolute
  // below 1e-11) is a relative one. Without it a model with omega^2 of 1e15
  // (MHz) or 1e-2 would be judged on an absolute scale.
  const double s = scale > 0.0 && std::isfinite(scale) ? scale : 1.0;
  const Sparse Ms = s * M;
  ShiftInvert op(K, Ms);
  MassProduct bop(Ms);
  try {
    Spectra::SymGEigsShiftSolver<ShiftInvert, MassProduct, Spectra::GEigsMode::ShiftInvert> eigs(
        op, bop, nev, ncv, sigma / s);
    if (!op.ok()) {
      out.fault = "K - sigma M cannot be factorised for the shift sigma " + std::to_string(sigma) +
                  ": the stiffness matrix has an eigenvalue below it";
      return out;
    }
    eigs.init();
    eigs.compute(Spectra::SortRule::LargestMagn, 1000, 1e-12, Spectra::SortRule::SmallestAlge);
    if (eigs.info() != Spectra::CompInfo::Successful) return out;
    const Eigen::VectorXd mu = eigs.eigenvalues();
    const Eigen::MatrixXd X = eigs.eigenvectors();
    // Each pair vouched for by its residual in the inverse problem that the
    // iteration solved, (K - sigma M)^-1 M x = nu x with nu = 1 / (mu - sigma),
    // relative to nu: an error e there is an error of about e mu - sigma in
    // the eigenvalue, relative to its own size.
    const double shift = sigma / s;
    for (Eigen::Index j = 0; j < mu.size(); ++j) {
      const double gap = mu(j) - shift;
      if (!(gap > 0.0)) return out;  // below the shift: not what was asked for
      const double nu = 1.0 / gap;
      const Eigen::VectorXd x = X.col(j);
      Eigen::VectorXd mx(x.size()), y(x.size());
      bop.perform_op(x.data(), mx.data());
      op.perform_op(mx.data(), y.data());
      if (!((y - nu * x).norm() <= 1e-8 * nu * x.norm())) return out;
    }
    out.lambda = mu * s;
    out.delta = Eigen::VectorXd::Zero(mu.size());
    out.vectors.resize(n, mu.size());
    for (Eigen::Index j = 0; j < mu.size(); ++j) {
      Eigen::VectorXd x = X.col(j);
      const double m = x.dot(M.selfadjointView<Eigen::Upper>() * x);
      if (!(m > 0.0)) return out;  // a pair without mass: not an eigenpair asked for
      x /= std::sqrt(m);
      if (E != nullptr) out.delta(j) = rounding_scale(*E, K, x);
      out.vectors.col(j) = x;
    }
    out.fault.clear();
    return out;
  } catch (const std::exception&) {
    // Spectra throws on a breakdown of the iteration (e.g. a zero M-norm).
    return out;
  }
}

ScaledPairs whole_pairs_above(const Sparse& K, const Sparse& M, const Sparse& E,
                              const ScaledPairs& cond, int elastic) {
  ScaledPairs whole;
  whole.fault = "the condensed model gives no elastic eigenvalue to set the shift by";
  if (!cond.fault.empty()) return whole;
  // Zero and undecided candidates of the condensed model, and a shift
  // below zero by a hundredth of its lowest eigenvalue above rounding.
  int candidates = 0;
  double first = 0.0;
  for (Eigen::Index j = 0; j < cond.lambda.size(); ++j) {
    if (cond.lambda(j) <= kElasticBand * cond.delta(j)) ++candidates;
    if (first == 0.0 && cond.lambda(j) > cond.delta(j)) first = cond.lambda(j);
  }
  const int n = static_cast<int>(K.rows());
  const int count = std::min(n - 2, candidates + elastic);
  if (!(first > 0.0) || count < 1) return whole;
  double sigma = -0.01 * first;
  for (int attempt = 0; attempt < 3; ++attempt, sigma *= 100.0) {
    whole = whole_model_pairs(K, M, &E, count, sigma, first);
    if (whole.fault.empty()) break;
  }
  return whole;
}

}  // namespace kavir::importer
