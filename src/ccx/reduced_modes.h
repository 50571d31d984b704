// The eigenpairs of the reduced model (K_red, M_red), the rigid-body modes
// left out, and the lowest frequencies of the whole FE model for comparison.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "ccx/reduction.h"

namespace kavir::ccx {

struct ReducedModes {
  Eigen::VectorXd lambda;           // elastic eigenvalues omega^2, ascending
  Eigen::MatrixXd vectors;          // columns, unit modal mass (x^T M_red x = 1)
  int rigid = 0;                    // rigid-body modes of K_red, left out
  std::vector<double> rigid_ratio;  // the stiffness ratios the rigid count was decided on
};

// The lowest `count` elastic modes (fewer when the order leaves fewer).
// pos: the masters' positions; admissible: the rigid motions the supports
// allow (admissible_rigid_motions). The eigenvalues are accurate relative to
// their own size, not to the largest: they are computed as the largest of the
// inverse problem. Throws ImportError when M_red is not positive definite.
ReducedModes reduced_modes(const Reduced& red, const std::vector<Eigen::Vector3d>& pos,
                           const Eigen::MatrixXd& admissible, int count);

// The lowest `count` eigenvalues omega^2 of the whole model (K, M), found by
// shift-invert Lanczos about a shift sigma below them (sigma < 0 for a free
// structure, whose rigid-body modes are then among them); scale: the size of
// the eigenvalues sought (e.g. the reduced model's lowest elastic one), which
// makes the iteration's convergence test relative. Every pair is checked by
// its residual. Empty when the iteration does not converge or a residual is
// too large.
Eigen::VectorXd full_model_eigenvalues(const FullModel& full, int count, double sigma,
                                       double scale);

}  // namespace kavir::ccx
