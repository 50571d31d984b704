// The dynamic check of the fitted model: the lowest eigenpairs of the lumped
// model on the condensed stiffness matrix against the FE eigenpairs of the
// run, as frequencies and as a mass-weighted MAC matrix.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "run/model_data.h"

namespace kavir {

// One FE eigenpair k against the lumped elastic mode it is paired with. A
// missing value (no real frequency, no reference to compare with) carries
// its reason in note.
struct ModeComparison {
  int k = 0;
  std::optional<double> fe_hz, lumped_hz;
  std::optional<double> rel_diff;  // (lumped - FE) / FE
  std::string note;                // German, empty when all values are there
  int lumped_mode = 0;             // paired lumped elastic mode, 1-based; 0: none
};

enum class CheckState { kDone, kAbsent, kFailed };

struct DynamicCheck {
  CheckState state = CheckState::kAbsent;
  std::string reason;   // German: why the check is absent or failed
  int order = 0;        // degrees of freedom, 6 NMASS
  int rigid_modes = 0;  // rigid-body modes of the lumped model left out (0 to 6)
  std::vector<ModeComparison> modes;
  // mac[k-1][j-1]: FE eigenvector k against lumped elastic mode j, weighted
  // with the lumped mass matrix; no value when an FE vector has no modal mass.
  std::vector<std::vector<std::optional<double>>> mac;
};

// Frequency in Hz of an eigenvalue omega^2; none for a negative or
// non-finite eigenvalue.
std::optional<double> frequency_hz(double omega2);

// Runs the check on the data a successful run leaves: BODYPROP as the MBS
// files got it, the offsets, KMAT, the node positions, OMEGA2 and EIGVEC.
//
// Rigid-body modes of the lumped model are left out (the lumped modes with
// the largest share in the span of the rigid motions, not merely the lowest),
// and the FE modes are compared with the lumped elastic modes. The FE
// eigenvalues set the scale: the rigid motions count whose Rayleigh quotients
// lie below a tenth of the lowest elastic FE eigenvalue, and a lumped mode
// with an eigenvalue of that tenth or more is elastic. Without an elastic FE
// eigenvalue, the motions that KMAT leaves free count (see rigid_body_modes).
//
// Pairing: FE mode k is paired with lumped elastic mode j when their MAC is
// above 0.5 (a clear match: with mass-orthonormal lumped modes a row of the
// MAC matrix sums to at most 1, so an FE mode has at most one such mode);
// these pairs are taken one to one, largest MAC first. The FE modes left over
// take the lumped modes left over in ascending order on both sides. A near
// diagonal MAC matrix thus keeps the pairing by order; crossing modes are
// paired by their shapes.
DynamicCheck check_dynamics(const ModelStore& S, const CommonArea& C);

// The pairing rule above on a MAC matrix (rows FE modes, columns lumped
// modes): for every row the 0-based column it is paired with, -1 for none.
std::vector<int> pair_modes(const std::vector<std::vector<std::optional<double>>>& mac,
                            int columns);

// The state as a word for the machine-readable result.
const char* state_name(CheckState s);

}  // namespace kavir
