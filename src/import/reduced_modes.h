// The eigenpairs of the masters' model (K, M of order 6 N), the rigid-body
// modes left out, and the lowest frequencies of the whole FE model for
// comparison.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <vector>

#include "import/zero_modes.h"

namespace kavir::importer {

// The model condensed onto N masters: six degrees of freedom each, rows
// 6i .. 6i+5 for master i (0-based): translations x, y, z, then rotations.
struct MastersModel {
  Eigen::MatrixXd K, M;
  std::vector<int> numbers;          // node numbers as listed
  std::vector<Eigen::Vector3d> pos;  // positions
};

struct ReducedModes {
  Eigen::VectorXd lambda;           // elastic eigenvalues omega^2, ascending
  Eigen::MatrixXd vectors;          // columns, unit modal mass (x^T M x = 1), all 6 N rows
  int rigid = 0;                    // rigid-body modes of K, left out
  std::vector<double> rigid_ratio;  // the stiffness ratios the rigid count was decided on
  int massless = 0;                 // degrees of freedom without mass, condensed statically
};

// The lowest `count` elastic modes (fewer when the order leaves fewer).
// admissible: the rigid motions the supports allow (admissible_rigid_motions).
// The eigenvalues are accurate relative to their own size, not to the
// largest: they are computed as the largest of the inverse problem.
// Degrees of freedom without mass (a diagonal term of M below 1e-13 of the
// largest of its kind, translation or rotation) are condensed statically
// before the solve and their motion is recovered from the others': exact for
// the eigenvalues, as such a degree of freedom has no inertia. Throws
// ImportError when the rest of M is not positive definite, or when degrees
// of freedom without mass have no stiffness of their own either.
// rigid: the rigid-body modes the model has (decide_rigid_modes), the
// lowest ones, left out; the stiffness ratios of the rigid motions on the
// masters (rigid_body_modes) are kept for the summary.
ReducedModes reduced_modes(const MastersModel& model, const Eigen::MatrixXd& admissible, int count,
                           int rigid);

// The lowest `count` eigenvalues omega^2 of the whole model (K, M as upper
// triangles), found by shift-invert Lanczos about a shift sigma below them
// (sigma < 0 for a free structure, whose rigid-body modes are then among
// them); scale: the size of the eigenvalues sought (e.g. the reduced model's
// lowest elastic one), which makes the iteration's convergence test
// relative. M may be singular. Every pair is checked by its residual. Empty
// when the iteration does not converge or a residual is too large.
// The same pairs with their eigenvectors (x' M x = 1) and, when E (upper
// triangle, |dK_ij| <= E_ij) is given, each eigenvalue's rounding scale
// (see zero_modes.h); fault says why there are none.
ScaledPairs whole_model_pairs(const Eigen::SparseMatrix<double>& K,
                              const Eigen::SparseMatrix<double>& M,
                              const Eigen::SparseMatrix<double>* E, int count, double sigma,
                              double scale);

// The whole model's lowest pairs (K, M upper triangles, E the rounding
// bound of K's terms) found with the help of the pairs `cond` of the model
// condensed onto masters: as many as cond shows zero or undecided, and
// `elastic` more, about a shift below zero by a hundredth of cond's lowest
// eigenvalue above rounding (widened twice by 100 when K - sigma M cannot be
// factorised). fault set when they were not found.
ScaledPairs whole_pairs_above(const Eigen::SparseMatrix<double>& K,
                              const Eigen::SparseMatrix<double>& M,
                              const Eigen::SparseMatrix<double>& E, const ScaledPairs& cond,
                              int elastic);

Eigen::VectorXd full_model_eigenvalues(const Eigen::SparseMatrix<double>& K,
                                       const Eigen::SparseMatrix<double>& M, int count,
                                       double sigma, double scale);

}  // namespace kavir::importer
