#include "import/zero_modes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "modal/rigid_modes.h"

namespace kavir::importer {

namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();

// The solver's own share of an eigenvalue's rounding scale: a backward
// stable factorisation and eigen solve perturb K by a few units of the last
// bit of its terms.
constexpr double kSolverUlps = 16.0;

// A zero mode is a rigid-body motion when its span and the rigid motions'
// meet at a small angle. The rounding of the stiffness turns the computed
// zero modes out of the exact ones by about delta / gap (delta their rounding
// scale, gap the lowest eigenvalue above them); the sine of the angle allowed
// is kAngleFactor times that, within kAngleFloor .. kAngleCap. Measured: a
// free wing punched with about ten digits, 0.044 against 0.023.
constexpr double kAngleFactor = 10.0;
constexpr double kAngleFloor = 1e-2;
constexpr double kAngleCap = 0.5;

// A master moves in a mechanism when its motion is at least this share of
// the largest master's.
constexpr double kMoves = 0.1;

// Orthonormal columns spanning the columns of A (left singular vectors of
// the singular values above rounding of the largest).
Eigen::MatrixXd span_of(const Eigen::MatrixXd& A) {
  if (A.cols() == 0 || A.rows() == 0) return Eigen::MatrixXd(A.rows(), 0);
  const Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU);
  const Eigen::VectorXd& s = svd.singularValues();
  const double top = s.size() > 0 ? s(0) : 0.0;
  Eigen::Index rank = 0;
  while (rank < s.size() && s(rank) > 1e-10 * top) ++rank;
  return svd.matrixU().leftCols(rank);
}

}  // namespace

Eigen::MatrixXd rounding_bound(const Eigen::MatrixXd& K, int digits) {
  return K.cwiseAbs() * relative_rounding(digits);
}

Eigen::VectorXd InverseProblem::vector(Eigen::Index k) const {
  return L.transpose().triangularView<Eigen::Upper>().solve(es.eigenvectors().col(k));
}

InverseProblem inverse_problem(const Eigen::LLT<Eigen::MatrixXd>& llt, const Eigen::MatrixXd& M) {
  InverseProblem p;
  p.L = llt.matrixL();
  Eigen::MatrixXd C = p.L.triangularView<Eigen::Lower>().solve(M);
  C = p.L.triangularView<Eigen::Lower>().solve(C.transpose()).eval();
  C = 0.5 * (C + C.transpose()).eval();
  p.es.compute(C);
  p.ok = p.es.info() == Eigen::Success;
  return p;
}

double rounding_scale(const Eigen::MatrixXd& E, const Eigen::MatrixXd& K,
                      const Eigen::VectorXd& x) {
  const Eigen::Index n = x.size();
  double sum = 0.0;
  for (Eigen::Index j = 0; j < n; ++j)
    for (Eigen::Index i = 0; i < n; ++i) {
      const double t = (E(i, j) + kSolverUlps * kEps * std::abs(K(i, j))) * x(i) * x(j);
      sum += t * t;
    }
  return std::sqrt(sum);
}

double rounding_scale(const Eigen::SparseMatrix<double>& E, const Eigen::SparseMatrix<double>& K,
                      const Eigen::VectorXd& x) {
  // Each triangle's term counts twice off the diagonal (E and K symmetric).
  double sum = 0.0;
  const auto add = [&](const Eigen::SparseMatrix<double>& A, double f) {
    for (Eigen::Index c = 0; c < A.outerSize(); ++c)
      for (Eigen::SparseMatrix<double>::InnerIterator it(A, c); it; ++it) {
        if (it.row() > c) continue;  // the upper triangle only
        const double t = f * std::abs(it.value()) * x(it.row()) * x(c);
        sum += (it.row() == c ? 1.0 : 2.0) * t * t;
      }
  };
  // The solver's share is small beside a file's rounding; added in squares.
  add(E, 1.0);
  add(K, kSolverUlps * kEps);
  return std::sqrt(sum);
}

std::string null_motions_text(const ScaledPairs& p, const std::vector<int>& numbers,
                              const std::string& word) {
  std::vector<int> nodes;
  for (int r : p.null_rows) {
    const size_t i = static_cast<size_t>(r / 6);
    const int node = i < numbers.size() ? numbers[i] : r / 6 + 1;
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
  }
  std::string list;
  for (size_t k = 0; k < nodes.size() && k < 8; ++k)
    list += (k > 0 ? ", " : "") + std::to_string(nodes[k]);
  if (nodes.size() > 8) list += " and " + std::to_string(nodes.size() - 8) + " more";
  return std::to_string(p.null_rows.size()) +
         " motion(s) with neither stiffness nor mass, moving most the " + word +
         (nodes.size() == 1 ? " " : "s ") + list +
         "; condense them before the export, or take no master there";
}

double relative_rounding(int digits) {
  return 0.5 * std::pow(10.0, 1 - std::max(digits, 1));
}

ScaledPairs lowest_pairs_dense(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                               const Eigen::MatrixXd& E, int count, int stop_after_elastic) {
  ScaledPairs out;
  const Eigen::Index n = K.rows();
  if (n == 0 || K.cols() != n || M.rows() != n || M.cols() != n || E.rows() != n || E.cols() != n ||
      !K.allFinite() || !M.allFinite() || !E.allFinite()) {
    out.fault = "the matrices do not match or hold values that are not finite";
    return out;
  }
  // The size of the eigenvalues: the traces' ratio. No mass at all leaves no
  // eigenvalue; no stiffness at all makes every one zero, any shift will do.
  double tk = 0.0, tm = 0.0;
  for (Eigen::Index i = 0; i < n; ++i) {
    tk += std::max(K(i, i), 0.0);
    tm += std::max(M(i, i), 0.0);
  }
  if (!(tm > 0.0)) {
    out.fault = "the mass matrix carries no mass";
    return out;
  }
  const double size = tk > 0.0 ? tk / tm : 1.0;
  // The shift: from far below the elastic eigenvalues (best for their
  // accuracy) wider until K - sigma M is definite, i.e. below every
  // eigenvalue, rounding-level negative ones included.
  Eigen::LLT<Eigen::MatrixXd> llt;
  double sigma = 0.0;
  bool found = false;
  for (double f = 1e-10; f <= 1.0 && !found; f *= 100.0) {
    sigma = -f * size;
    llt.compute(K - sigma * M);
    found = llt.info() == Eigen::Success;
  }
  if (!found) {
    out.fault =
        "K - sigma M cannot be factorised for any shift sigma below zero: the stiffness matrix "
        "is indefinite, or some motion has neither stiffness nor mass";
    // With M definite no shift fails but for an eigenvalue far below zero:
    // the lowest pair tells the indefinite stiffness itself.
    if (Eigen::LLT<Eigen::MatrixXd>(M).info() == Eigen::Success) {
      const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> ges(K, M);
      if (ges.info() == Eigen::Success && ges.eigenvalues().allFinite()) {
        out.lambda = ges.eigenvalues().head(1);
        out.vectors = ges.eigenvectors().leftCols(1);
        out.delta = Eigen::VectorXd::Constant(1, rounding_scale(E, K, out.vectors.col(0)));
        out.fault.clear();
      }
      return out;
    }
    // Else motions with neither stiffness nor mass: the null space of
    // K / tr K + M / tr M, when both are positive semidefinite.
    Eigen::MatrixXd A = M / tm;
    if (tk > 0.0) A += K / tk;
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(0.5 * (A + A.transpose()));
    const double top = es.eigenvalues().cwiseAbs().maxCoeff();
    if (!(es.eigenvalues().minCoeff() > -1e-12 * top)) return out;
    if (es.info() == Eigen::Success)
      for (Eigen::Index j = 0; j < n; ++j) {
        if (!(es.eigenvalues()(j) <= 1e-12 * top)) continue;
        Eigen::Index at = 0;
        es.eigenvectors().col(j).cwiseAbs().maxCoeff(&at);
        out.null_rows.push_back(static_cast<int>(at));
      }
    return out;
  }
  // A direction without mass has nu = 0 (an infinite lambda).
  const InverseProblem inv = inverse_problem(llt, M);
  const auto& es = inv.es;
  if (!inv.ok) {
    out.fault = "the eigenvalue solve did not converge";
    return out;
  }
  const double nu_max = es.eigenvalues()(n - 1);
  std::vector<double> lambda, delta;
  std::vector<Eigen::VectorXd> vectors;
  int clear = 0;  // clearly elastic eigenvalues in a row, the last ones found
  for (Eigen::Index k = n - 1; k >= 0 && static_cast<int>(lambda.size()) < count; --k) {
    const double nu = es.eigenvalues()(k);
    if (!(nu > 64.0 * static_cast<double>(n) * kEps * nu_max)) break;  // no mass: the rest too
    Eigen::VectorXd x = inv.vector(k);
    const double m = x.dot(M * x);
    if (!(m > 0.0)) break;
    x /= std::sqrt(m);                   // m > 0
    lambda.push_back(sigma + 1.0 / nu);  // nu > 0
    delta.push_back(rounding_scale(E, K, x));
    vectors.push_back(std::move(x));
    clear = lambda.back() > kElasticBand * delta.back() ? clear + 1 : 0;
    if (stop_after_elastic > 0 && clear >= stop_after_elastic) break;
  }
  const Eigen::Index got = static_cast<Eigen::Index>(lambda.size());
  out.lambda = Eigen::Map<Eigen::VectorXd>(lambda.data(), got);
  out.delta = Eigen::Map<Eigen::VectorXd>(delta.data(), got);
  out.vectors.resize(n, got);
  for (Eigen::Index j = 0; j < got; ++j) out.vectors.col(j) = vectors[static_cast<size_t>(j)];
  return out;
}

namespace {

// The rigid-body motions among the given modes: how many directions of
// their span (rows weighed by w) lie in the span Qr of the rigid motions, and
// the directions of their span that are none, relative to the rigid motions.
struct RigidShare {
  int rigid = 0;
  Eigen::MatrixXd other;  // columns: the rest of the span, rigid parts taken out
};

RigidShare rigid_share(const ZeroModeInput& in, const std::vector<int>& modes,
                       const Eigen::VectorXd& w, const Eigen::MatrixXd& Qr, double min_cosine) {
  RigidShare out;
  const Eigen::Index rows = in.masters.rows();
  Eigen::MatrixXd Y(rows, static_cast<Eigen::Index>(modes.size()));
  for (size_t k = 0; k < modes.size(); ++k)
    Y.col(static_cast<Eigen::Index>(k)) = w.asDiagonal() * in.masters.col(modes[k]);
  const Eigen::MatrixXd Qy = span_of(Y);
  out.other = Qy;
  if (Qr.cols() > 0 && Qy.cols() > 0) {
    // Principal angles between the two spans: the singular values of
    // Qr' Qy are their cosines, descending.
    const Eigen::JacobiSVD<Eigen::MatrixXd> svd(Qr.transpose() * Qy, Eigen::ComputeFullV);
    const Eigen::VectorXd& cosines = svd.singularValues();
    while (out.rigid < cosines.size() && cosines(out.rigid) > min_cosine) ++out.rigid;
    out.other = Qy * svd.matrixV().rightCols(Qy.cols() - out.rigid);
    out.other -= Qr * (Qr.transpose() * out.other);  // the motion relative to the rigid ones
  }
  return out;
}

// The nodes a motion moves (6 rows each): those moving at least kMoves of the
// most moved one, the largest first.
std::vector<int> moved_nodes(const Eigen::VectorXd& v) {
  const int nodes = static_cast<int>(v.size() / 6);
  std::vector<double> amp(static_cast<size_t>(nodes));
  for (int i = 0; i < nodes; ++i) amp[static_cast<size_t>(i)] = v.segment(6 * i, 6).norm();
  const double top = nodes > 0 ? *std::max_element(amp.begin(), amp.end()) : 0.0;
  std::vector<int> moved;
  for (int i = 0; i < nodes; ++i)
    if (amp[static_cast<size_t>(i)] >= kMoves * top) moved.push_back(i);
  std::stable_sort(moved.begin(), moved.end(), [&](int a, int b) {
    return amp[static_cast<size_t>(a)] > amp[static_cast<size_t>(b)];
  });
  return moved;
}

}  // namespace

ZeroModes zero_modes(const ZeroModeInput& in) {
  ZeroModes out;
  std::vector<int> zero, candidates, undecided;
  double lowest = 0.0;
  for (Eigen::Index j = 0; j < in.lambda.size(); ++j) {
    const double l = in.lambda(j), d = in.delta(j);
    const int i = static_cast<int>(j);
    if (std::abs(l) <= kZeroBand * d) {
      zero.push_back(i);
      candidates.push_back(i);
    } else if (l < 0.0) {
      if (out.negative < 0 || l < lowest) {
        out.negative = i;
        lowest = l;
      }
    } else if (l <= kElasticBand * d) {
      undecided.push_back(i);
      candidates.push_back(i);
    }
  }
  // A negative eigenvalue within its rounding scale, but below zero by more
  // than the lowest clearly elastic eigenvalue lies above it: the rounding
  // has made the stiffness indefinite at the scale of the structure's own
  // modes, and the lowest modes cannot be told from the data.
  double& first_elastic = out.first_elastic;
  for (Eigen::Index j = 0; j < in.lambda.size() && first_elastic == 0.0; ++j)
    if (in.lambda(j) > kElasticBand * in.delta(j)) first_elastic = in.lambda(j);
  for (int j : zero)
    if (first_elastic > 0.0 && -in.lambda(j) >= first_elastic &&
        (out.negative < 0 || in.lambda(j) < lowest)) {
      out.negative = j;
      lowest = in.lambda(j);
    }
  out.zero = static_cast<int>(zero.size());
  if (candidates.empty()) return out;
  const Eigen::Index rows = in.masters.rows();
  if (in.pos.empty() || rows != 6 * static_cast<Eigen::Index>(in.pos.size())) {
    out.uncertain = candidates;  // nothing to tell rigid motions by
    return out;
  }

  // Rows weighed alike: rotations times the nodes' size are lengths.
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& p : in.pos) c += p;
  c /= static_cast<double>(in.pos.size());  // not empty
  double size = 0.0;
  for (const Eigen::Vector3d& p : in.pos) size = std::max(size, (p - c).norm());
  if (!(size > 0.0) || !std::isfinite(size)) size = 1.0;  // one point: any length will do
  Eigen::VectorXd w(rows);
  for (Eigen::Index r = 0; r < rows; ++r) w(r) = r % 6 >= 3 ? size : 1.0;
  Eigen::MatrixXd Qr(rows, 0);
  if (in.admissible.cols() > 0)
    Qr = span_of(w.asDiagonal() * (rigid_motions(in.pos) * in.admissible));

  // The angle allowed: from the zero modes' rounding scale against the gap
  // above them (the lowest eigenvalue that is not zero).
  double scale = 0.0, gap = 0.0;
  for (int j : zero) scale = std::max(scale, in.delta(j));
  for (Eigen::Index j = 0; j < in.lambda.size() && gap == 0.0; ++j)
    if (in.lambda(j) > kZeroBand * in.delta(j)) gap = in.lambda(j);
  const double sine =
      gap > 0.0 ? std::clamp(kAngleFactor * scale / gap, kAngleFloor, kAngleCap) : kAngleFloor;
  const double min_cosine = std::sqrt(1.0 - sine * sine);

  const RigidShare at_zero = rigid_share(in, zero, w, Qr, min_cosine);
  out.rigid = at_zero.rigid;
  if (!undecided.empty())
    out.rigid_undecided = rigid_share(in, candidates, w, Qr, min_cosine).rigid - out.rigid;

  // Zero modes that are no rigid motion: a mechanism when nothing lies
  // between them and the elastic modes; else the lowest of a spectrum that
  // the data's rounding blurs.
  if (at_zero.other.cols() == 0) {
    out.uncertain = undecided;
  } else if (undecided.empty()) {
    for (Eigen::Index k = 0; k < at_zero.other.cols(); ++k)
      out.mechanisms.push_back(moved_nodes(at_zero.other.col(k)));
  } else {
    // All but the rigid ones among the lowest: the rigid ones are the
    // modes with the largest share of rigid motion.
    std::vector<std::pair<double, int>> share;
    for (int j : candidates) {
      const Eigen::VectorXd v = w.asDiagonal() * in.masters.col(j);
      const double n = v.norm();
      share.emplace_back(n > 0.0 ? (Qr.transpose() * v).norm() / n : 0.0, j);
    }
    std::stable_sort(share.begin(), share.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (size_t k = static_cast<size_t>(out.rigid); k < share.size(); ++k)
      out.uncertain.push_back(share[k].second);
    std::sort(out.uncertain.begin(), out.uncertain.end());
  }
  return out;
}

}  // namespace kavir::importer
