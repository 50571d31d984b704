#include "modal/modal_check.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

#include "modal/frequency.h"
#include "modal/lowest_modes.h"
#include "modal/mass_matrix.h"
#include "modal/rigid_modes.h"

namespace kavir {

std::optional<double> frequency_hz(double omega2) {
  if (!std::isfinite(omega2) || omega2 < 0.0) return std::nullopt;
  return hz(omega2);
}

const char* state_name(CheckState s) {
  switch (s) {
    case CheckState::kDone:
      return "done";
    case CheckState::kAbsent:
      return "absent";
    case CheckState::kFailed:
      return "failed";
  }
  return "absent";
}

namespace {

// A lumped mode in the rigid motions' span is a rigid-body mode only with
// an eigenvalue below this share of the FE model's lowest elastic one (a
// third of its frequency); from there up it is of the order of the FE modes.
// Measured: a free wing condensed to 11 masters from rounded data holds its
// rigid motions with Ritz values of either sign up to 1.7e-2 of its lowest
// elastic eigenvalue; the lowest mode of a supported model, lumped, lies at
// 0.5 to 2 times the FE one.
constexpr double kRigidBelowFe = 1e-1;

DynamicCheck absent(CheckState state, std::string reason) {
  DynamicCheck c;
  c.state = state;
  c.reason = std::move(reason);
  return c;
}

void add_note(std::string& note, const std::string& text) {
  if (!note.empty()) note += "; ";
  note += text;
}

// Node positions of the bodies (relative to the reference point: the origin
// does not matter to the rigid motions).
std::vector<Eigen::Vector3d> node_positions(const ModelStore& S, int bodies) {
  std::vector<Eigen::Vector3d> pos;
  for (int i = 1; i <= bodies; ++i) pos.emplace_back(S.NODEX(i), S.NODEY(i), S.NODEZ(i));
  return pos;
}

// Indices (ascending) of the lumped modes that are elastic: all but the
// `rigid` modes with the largest mass-weighted share in the span of the rigid
// motions. The share of a mode psi of unit modal mass is g' G^-1 g with
// g = Rb' M psi, G = Rb' M Rb (positive definite: Rb has full column rank and
// M is). Order alone would do when the rigid eigenvalues are clearly below the
// elastic ones, but they are numbers at rounding level, of either sign.
//
// A mode so chosen stays elastic when its eigenvalue is not far below the
// FE model's lowest elastic one (fe_scale > 0): a rigid motion that the
// stiffness holds only weakly against the rounding of its terms, but with
// an eigenvalue of the order of the FE modes, is an elastic mode of the
// structure (a slender clamped strip bends so).
std::vector<int> elastic_modes(const Modes& modes, const std::vector<Block6>& blocks,
                               const Eigen::MatrixXd& rigid_basis, double fe_scale) {
  const int count = static_cast<int>(modes.lambda.size());
  const int rigid = static_cast<int>(rigid_basis.cols());
  std::vector<int> elastic;
  if (rigid == 0) {
    for (int j = 0; j < count; ++j) elastic.push_back(j);
    return elastic;
  }
  Eigen::MatrixXd MR(rigid_basis.rows(), rigid);
  for (int c = 0; c < rigid; ++c) MR.col(c) = mass_times(blocks, rigid_basis.col(c));
  const Eigen::LDLT<Eigen::MatrixXd> G(rigid_basis.transpose() * MR);
  std::vector<std::pair<double, int>> share;
  for (int j = 0; j < count; ++j) {
    const Eigen::VectorXd g = MR.transpose() * modes.vectors.col(j);
    const double s = G.info() == Eigen::Success ? g.dot(G.solve(g)) : 0.0;
    share.emplace_back(std::isfinite(s) ? s : 0.0, j);
  }
  // The rigid ones: largest share first; among equal shares the lower mode.
  std::stable_sort(share.begin(), share.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t r = 0; r < share.size(); ++r) {
    const int j = share[r].second;
    const bool rigid_mode =
        r < static_cast<size_t>(rigid) &&
        !(fe_scale > 0.0 && std::abs(modes.lambda(j)) >= kRigidBelowFe * fe_scale);
    if (!rigid_mode) elastic.push_back(j);
  }
  std::sort(elastic.begin(), elastic.end());
  return elastic;
}

// A listed FE mode counts as a rigid-body mode, not as the lowest elastic
// one, when its eigenvalue lies below this share of the listed elastic
// scale (a hundredth of its frequency): FE solvers give rigid-body modes at
// rounding level, many decades below the first elastic mode.
constexpr double kListedRigidBelow = 1e-4;

// The FE model's lowest elastic eigenvalue among the listed ones; 0 when
// there is none. A listing may hold the rigid-body modes too. Their shape
// alone does not tell them (a clamped strip's first bending mode is nearly a
// rigid rotation about the clamp), nor does a stiffness test on the
// condensed matrix, which rounding can fool. So the reference is the least
// positive OMEGA2 of the vectors that are not mostly a rigid motion (mass
// share in the rigid motions' span at most a half; all vectors when every one
// is), and the scale is the least positive OMEGA2 not below
// kListedRigidBelow of that reference.
double fe_elastic_scale(const ModelStore& S, const CommonArea& C, int neig, int n,
                        const std::vector<Block6>& blocks, const Eigen::MatrixXd& rigid_span) {
  const int rigid = static_cast<int>(rigid_span.cols());
  Eigen::MatrixXd MR(n, rigid);
  for (int c = 0; c < rigid; ++c) MR.col(c) = mass_times(blocks, rigid_span.col(c));
  const Eigen::LDLT<Eigen::MatrixXd> G(rigid_span.transpose() * MR);
  double reference = 0.0, any = 0.0;
  for (int k = 1; k <= neig; ++k) {
    const double w = C.OMEGA2(k);
    if (!(w > 0.0) || !std::isfinite(w)) continue;
    any = std::max(any, w);
    if (rigid > 0 && G.info() == Eigen::Success) {
      Eigen::VectorXd phi(n);
      for (int j = 1; j <= n; ++j) phi(j - 1) = S.EIGVEC(k, j);
      const Eigen::VectorXd mphi = mass_times(blocks, phi);
      const double m = phi.dot(mphi);
      const Eigen::VectorXd g = MR.transpose() * phi;
      // Share of the vector's modal mass in the rigid motions' span.
      if (m > 0.0 && g.dot(G.solve(g)) > 0.5 * m) continue;
    }
    if (reference == 0.0 || w < reference) reference = w;
  }
  if (reference == 0.0) reference = any;
  double scale = 0.0;
  for (int k = 1; k <= neig; ++k) {
    const double w = C.OMEGA2(k);
    if (!std::isfinite(w) || !(w >= kListedRigidBelow * reference) || !(w > 0.0)) continue;
    if (scale == 0.0 || w < scale) scale = w;
  }
  return scale;
}

// The rigid motions of the lumped model when the FE model sets the scale
// (fe_scale > 0): the Ritz vectors of K on the admissible rigid motions R,
// (R' K R) a = nu (R' M R) a, with |nu| below kRigidBelowFe fe_scale. A
// condensed stiffness printed from rounded data holds a rigid motion with a
// small stiffness of either sign that its ratio to K's own terms cannot tell
// from a weak support (a free wing condensed to a few masters: 1e-6); against
// the FE model's lowest elastic eigenvalue it is plain. Rayleigh quotients
// are at least the lowest eigenvalue, so a supported model, whose lowest
// lumped eigenvalue is of the order of the FE one, keeps no motion here.
// R' M R is positive definite (R has full column rank, M is); should it not
// factor, the motions of the stiffness test stand.
Eigen::MatrixXd rigid_span_below(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks,
                                 const Eigen::MatrixXd& R, double limit,
                                 const Eigen::MatrixXd& fallback) {
  const int m = static_cast<int>(R.cols());
  if (m == 0) return fallback;
  Eigen::MatrixXd MR(R.rows(), m);
  for (int c = 0; c < m; ++c) MR.col(c) = mass_times(blocks, R.col(c));
  Eigen::MatrixXd A = R.transpose() * (K * R), B = R.transpose() * MR;
  A = 0.5 * (A + A.transpose()).eval();
  B = 0.5 * (B + B.transpose()).eval();
  if (!A.allFinite() || !B.allFinite() || B.llt().info() != Eigen::Success) return fallback;
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(A, B);
  if (es.info() != Eigen::Success) return fallback;
  std::vector<Eigen::VectorXd> kept;
  for (int j = 0; j < m; ++j)
    if (std::abs(es.eigenvalues()(j)) < limit) kept.push_back(R * es.eigenvectors().col(j));
  Eigen::MatrixXd basis(R.rows(), static_cast<int>(kept.size()));
  for (size_t c = 0; c < kept.size(); ++c) {
    const double norm = kept[c].norm();  // R has full column rank: > 0
    basis.col(static_cast<int>(c)) = norm > 0.0 ? Eigen::VectorXd(kept[c] / norm) : kept[c];
  }
  return basis;
}

}  // namespace

std::vector<int> pair_modes(const std::vector<std::vector<std::optional<double>>>& mac,
                            int columns) {
  const int rows = static_cast<int>(mac.size());
  std::vector<int> pair(static_cast<size_t>(rows), -1);
  std::vector<char> used(static_cast<size_t>(std::max(columns, 0)), 0);
  // Clear matches, largest MAC first (ties: lower FE mode, then lower lumped mode).
  std::vector<std::tuple<double, int, int>> clear;
  for (int k = 0; k < rows; ++k)
    for (int j = 0; j < columns && j < static_cast<int>(mac[static_cast<size_t>(k)].size()); ++j) {
      const auto& v = mac[static_cast<size_t>(k)][static_cast<size_t>(j)];
      if (v && *v > 0.5) clear.emplace_back(*v, k, j);
    }
  std::stable_sort(clear.begin(), clear.end(),
                   [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
  for (const auto& [v, k, j] : clear)
    if (pair[static_cast<size_t>(k)] < 0 && !used[static_cast<size_t>(j)]) {
      pair[static_cast<size_t>(k)] = j;
      used[static_cast<size_t>(j)] = 1;
    }
  // The rest in order.
  int next = 0;
  for (int k = 0; k < rows; ++k) {
    if (pair[static_cast<size_t>(k)] >= 0) continue;
    while (next < columns && used[static_cast<size_t>(next)]) ++next;
    if (next >= columns) break;
    pair[static_cast<size_t>(k)] = next;
    used[static_cast<size_t>(next)] = 1;
  }
  return pair;
}

DynamicCheck check_dynamics(const ModelStore& S, const CommonArea& C) {
  if (S.KIND == 0 || S.NEIG <= 0)
    return absent(CheckState::kAbsent, "Keine Eigenvektoren gelesen (NEIG x KIND = 0)");
  if (C.FECODE != 0)
    return absent(CheckState::kAbsent, "Keine FE-Daten gelesen (FEM-Code nicht 0)");
  const int n = model_order(S.NMASS);
  if (n == 0) return absent(CheckState::kAbsent, "Keine Koerper");
  const std::string fault = mass_fault(S);
  if (!fault.empty()) return absent(CheckState::kFailed, fault);

  std::vector<Block6> blocks;
  for (int i = 1; i <= n / 6; ++i) blocks.push_back(body_block(S, i));
  const int neig = std::min(S.NEIG, kMaxEig);
  const Eigen::MatrixXd K = stiffness_matrix(C, n);
  const std::vector<Eigen::Vector3d> pos = node_positions(S, n / 6);
  const RigidModes rigid = rigid_body_modes(K, pos);
  const double fe_scale = fe_elastic_scale(S, C, neig, n, blocks, rigid_motions(pos));
  const Eigen::MatrixXd rigid_basis =
      fe_scale > 0.0
          ? rigid_span_below(K, blocks, rigid_motions(pos), kRigidBelowFe * fe_scale, rigid.basis)
          : rigid.basis;
  const Modes modes = lowest_modes(K, blocks, neig + static_cast<int>(rigid_basis.cols()));
  if (!modes.ok) return absent(CheckState::kFailed, modes.fault);
  const std::vector<int> elastic = elastic_modes(modes, blocks, rigid_basis, fe_scale);

  DynamicCheck c;
  c.state = CheckState::kDone;
  c.order = n;
  c.rigid_modes = static_cast<int>(modes.lambda.size() - elastic.size());
  const int count = std::min(static_cast<int>(elastic.size()), neig);
  if (count < neig) {
    if (rigid.count == 0)
      c.reason = "Nur " + std::to_string(count) + " Freiheitsgrade fuer " + std::to_string(neig) +
                 " Eigenvektoren";
    else
      c.reason = "Nur " + std::to_string(count) +
                 " elastische Eigenformen des Ersatzmodells fuer " + std::to_string(neig) +
                 " Eigenvektoren";
  }
  // Lumped elastic modes: M psi and psi^T M psi for the MAC denominators.
  std::vector<double> lambda;
  std::vector<Eigen::VectorXd> mpsi;
  std::vector<double> psi_mass;
  for (int e = 0; e < count; ++e) {
    const int j = elastic[static_cast<size_t>(e)];
    lambda.push_back(modes.lambda(j));
    mpsi.push_back(mass_times(blocks, modes.vectors.col(j)));
    psi_mass.push_back(modes.vectors.col(j).dot(mpsi.back()));
  }
  for (int k = 1; k <= neig; ++k) {
    Eigen::VectorXd phi(n);
    for (int j = 1; j <= n; ++j) phi(j - 1) = S.EIGVEC(k, j);
    const Eigen::VectorXd mphi = mass_times(blocks, phi);
    const double phi_mass = phi.dot(mphi);
    std::vector<std::optional<double>> row;
    for (int j = 0; j < count; ++j) {
      const double den = phi_mass * psi_mass[static_cast<size_t>(j)];
      const double num = phi.dot(mpsi[static_cast<size_t>(j)]);
      if (den > 0.0 && std::isfinite(den) && std::isfinite(num))
        row.emplace_back(num * num / den);
      else
        row.emplace_back(std::nullopt);
    }
    ModeComparison m;
    m.k = k;
    if (!(phi_mass > 0.0)) m.note = "FE-Eigenvektor ohne modale Masse, kein MAC";
    c.mac.push_back(std::move(row));
    c.modes.push_back(std::move(m));
  }
  const std::vector<int> pair = pair_modes(c.mac, count);
  for (ModeComparison& m : c.modes) {
    std::string note;
    m.fe_hz = frequency_hz(C.OMEGA2(m.k));
    if (!m.fe_hz) add_note(note, "FE-Eigenwert negativ oder nicht endlich");
    const int j = pair[static_cast<size_t>(m.k - 1)];
    if (j >= 0) {
      m.lumped_mode = j + 1;
      m.lumped_hz = frequency_hz(lambda[static_cast<size_t>(j)]);
      if (!m.lumped_hz) add_note(note, "Eigenwert des Ersatzmodells negativ");
    } else {
      add_note(note, "kein Eigenwert des Ersatzmodells");
    }
    if (m.fe_hz && m.lumped_hz) {
      if (*m.fe_hz > 0.0)  // the FE frequency is the reference: never divide by 0
        m.rel_diff = (*m.lumped_hz - *m.fe_hz) / *m.fe_hz;
      else
        add_note(note, "FE-Frequenz 0, keine relative Abweichung");
    }
    if (!m.note.empty()) add_note(note, m.note);
    m.note = std::move(note);
  }
  return c;
}

}  // namespace kavir
