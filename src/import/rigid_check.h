// The mass of a free model from its matrices: R'M R with R the six
// rigid-body motions gives the mass, the centre of gravity and the inertia
// tensor, and |K R| / (|K| |R|) tells how free the model is.
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <vector>

#include "import/mass_props.h"

namespace kavir::importer {

struct RigidBodyCheck {
  double mass = 0.0;
  Eigen::Vector3d cog = Eigen::Vector3d::Zero();
  InertiaTensor inertia;                                    // about the centre of gravity
  double mass_rel = 0.0, cog_rel = 0.0, inertia_rel = 0.0;  // deviations from a mass summary
  double stiffness_rel = 0.0;                               // |K R| / (|K| |R|)
};

// R'M R and |K R| / (|K| |R|) of a model whose node i (position pos[i]) has
// the rows 6i .. 6i+5 (translations, rotations); the deviations stay 0.
RigidBodyCheck rigid_body_check(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                                const std::vector<Eigen::Vector3d>& pos);

// The same for symmetric sparse matrices (both triangles stored).
RigidBodyCheck rigid_body_check(const Eigen::SparseMatrix<double>& K,
                                const Eigen::SparseMatrix<double>& M,
                                const std::vector<Eigen::Vector3d>& pos);

// The check's deviations from a mass summary; the centre of gravity's
// against the model's size (the largest distance of a node from the
// summary's centre of gravity).
void compare_with_summary(RigidBodyCheck& c, const std::vector<Eigen::Vector3d>& pos,
                          const MassSummary& ms);

// The mass summary the check gives, described as `set`.
MassSummary summary_from_check(const RigidBodyCheck& c, const std::string& set);

}  // namespace kavir::importer
