// The rigid-body motions that a stiffness matrix leaves free: none for a
// supported structure, six for a free one, some for a structure held only
// against some motions (e.g. free to turn about a hinge axis).
//
// The decision is taken on the stiffness matrix itself, not on its eigenvalues
// against the largest one: a real structure's spectrum spans many decades
// (stiff rotations of rigid patches), so a cut relative to the largest
// eigenvalue throws away real elastic modes.
#pragma once

#include <Eigen/Dense>
#include <vector>

namespace kavir {

// The rigid-body motions that the stiffness matrix leaves free.
struct RigidModes {
  int count = 0;  // 0 (supported) to 6 (free)
  // n x count: rigid motions (in the node DOF order) with K r = 0 to rounding
  Eigen::MatrixXd basis;
  // the unit-free stiffness ratios of the admissible motions (six when all
  // are), ascending (what the decision was taken on)
  std::vector<double> ratio;
};

// Ratios below this count as free: rounding of the stiffness terms to 9
// significant digits gives at most 5e-9, supported frames give 1.7e-5 and
// more (see rigid_modes.cpp for the figures measured).
inline constexpr double kRigidRatioTolerance = 1e-7;

// The six rigid motions of nodes at pos (order 6 x pos.size(), at least one
// node): translations (columns 0-2) and rotations about the nodes' centroid
// (columns 3-5), rotation DOFs included.
Eigen::MatrixXd rigid_motions(const std::vector<Eigen::Vector3d>& pos);

// A translation that the model's supports hold: at point x, along axis 0..2
// (x, y, z).
struct HeldTranslation {
  Eigen::Vector3d x = Eigen::Vector3d::Zero();
  int axis = 0;
};

// The rigid motions of a body that move none of the held translations, as
// coefficients of the columns of rigid_motions(pos): 6 x a, orthonormal
// columns, a = 6 minus the rank of the constraints (6 with nothing held, 0 for
// a model held against every rigid motion). The rank is decided on the
// constraints with the rotations scaled by the model's size, so it does not
// depend on the units.
Eigen::MatrixXd admissible_rigid_motions(const std::vector<Eigen::Vector3d>& pos,
                                         const std::vector<HeldTranslation>& held);

// K of order 6 x pos.size(), DOFs per node ux, uy, uz, rx, ry, rz; pos: node
// positions (any origin); admissible: the rigid motions that the supports
// allow (see admissible_rigid_motions; the identity, all six, when nothing is
// known of the supports). Only admissible motions can be free. The ratios ascend in magnitude (a
// negative ratio, from an indefinite K, keeps its sign); a motion is free when |ratio| <
// kRigidRatioTolerance. A K that does not match the positions, or a value that
// is not finite, gives count 0 and no ratios.
RigidModes rigid_body_modes(const Eigen::MatrixXd& K, const std::vector<Eigen::Vector3d>& pos,
                            const Eigen::MatrixXd& admissible = Eigen::MatrixXd::Identity(6, 6));

}  // namespace kavir
