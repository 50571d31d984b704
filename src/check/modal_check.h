// The dynamic check of the fitted model: the lowest eigenpairs of the lumped
// model on the condensed stiffness matrix against the FE eigenpairs of the
// run, as frequencies and as a mass-weighted MAC matrix.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/model_data.h"

namespace kavir {

// One FE eigenpair k against the k-th lowest mode of the lumped model. A
// missing value (no real frequency, no reference to compare with) carries
// its reason in note.
struct ModeComparison {
  int k = 0;
  std::optional<double> fe_hz, lumped_hz;
  std::optional<double> rel_diff;  // (lumped - FE) / FE
  std::string note;                // German, empty when all values are there
};

enum class CheckState { kDone, kAbsent, kFailed };

struct DynamicCheck {
  CheckState state = CheckState::kAbsent;
  std::string reason;  // German: why the check is absent or failed
  int order = 0;       // degrees of freedom, 6 NMASS
  std::vector<ModeComparison> modes;
  // mac[k-1][j-1]: FE eigenvector k against lumped mode j, weighted with the
  // lumped mass matrix; no value when an FE vector has no modal mass.
  std::vector<std::vector<std::optional<double>>> mac;
};

// Frequency in Hz of an eigenvalue omega^2; none for a negative or
// non-finite eigenvalue.
std::optional<double> frequency_hz(double omega2);

// Runs the check on the data a successful run leaves: BODYPROP as the MBS
// files got it, the offsets, KMAT, OMEGA2 and EIGVEC.
DynamicCheck check_dynamics(const ModelStore& S, const CommonArea& C);

// The state as a word for the machine-readable result.
const char* state_name(CheckState s);

}  // namespace kavir
