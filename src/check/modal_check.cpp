#include "check/modal_check.h"

#include <cmath>
#include <numbers>

#include "check/lowest_modes.h"
#include "check/mass_matrix.h"

namespace kavir {

std::optional<double> frequency_hz(double omega2) {
  if (!std::isfinite(omega2) || omega2 < 0.0) return std::nullopt;
  return std::sqrt(omega2) / (2.0 * std::numbers::pi);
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

DynamicCheck absent(CheckState state, std::string reason) {
  DynamicCheck c;
  c.state = state;
  c.reason = std::move(reason);
  return c;
}

// M x with the block-diagonal mass matrix.
Eigen::VectorXd mass_times(const std::vector<Block6>& blocks, const Eigen::VectorXd& x) {
  Eigen::VectorXd y(x.size());
  for (size_t b = 0; b < blocks.size(); ++b) {
    const int r = 6 * static_cast<int>(b);
    y.segment<6>(r) = blocks[b] * x.segment<6>(r);
  }
  return y;
}

void add_note(std::string& note, const std::string& text) {
  if (!note.empty()) note += "; ";
  note += text;
}

}  // namespace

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
  const Modes modes = lowest_modes(stiffness_matrix(C, n), blocks, neig);
  if (!modes.ok) return absent(CheckState::kFailed, modes.fault);

  DynamicCheck c;
  c.state = CheckState::kDone;
  c.order = n;
  const int count = static_cast<int>(modes.lambda.size());
  if (count < neig)
    c.reason = "Nur " + std::to_string(count) + " Freiheitsgrade fuer " + std::to_string(neig) +
               " Eigenvektoren";
  // Lumped modes: x^T M x for the MAC denominators.
  std::vector<Eigen::VectorXd> mpsi;
  std::vector<double> psi_mass;
  for (int j = 0; j < count; ++j) {
    mpsi.push_back(mass_times(blocks, modes.vectors.col(j)));
    psi_mass.push_back(modes.vectors.col(j).dot(mpsi.back()));
  }
  for (int k = 1; k <= neig; ++k) {
    ModeComparison m;
    m.k = k;
    m.fe_hz = frequency_hz(C.OMEGA2(k));
    if (!m.fe_hz) add_note(m.note, "FE-Eigenwert negativ oder nicht endlich");
    if (k <= count) {
      m.lumped_hz = frequency_hz(modes.lambda(k - 1));
      if (!m.lumped_hz) add_note(m.note, "Eigenwert des Ersatzmodells negativ");
    } else {
      add_note(m.note, "kein Eigenwert des Ersatzmodells");
    }
    if (m.fe_hz && m.lumped_hz) {
      if (*m.fe_hz > 0.0)
        m.rel_diff = (*m.lumped_hz - *m.fe_hz) / *m.fe_hz;
      else
        add_note(m.note, "FE-Frequenz 0, keine relative Abweichung");
    }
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
    if (!(phi_mass > 0.0)) add_note(m.note, "FE-Eigenvektor ohne modale Masse, kein MAC");
    c.mac.push_back(std::move(row));
    c.modes.push_back(std::move(m));
  }
  return c;
}

}  // namespace kavir
