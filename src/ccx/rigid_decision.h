// The rigid-body modes of a CalculiX model, decided on the whole model where
// its lowest eigenpairs can be computed, else on the model condensed onto
// the masters.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "ccx/masters.h"
#include "ccx/reduction.h"
#include "import/rigid_decision.h"

namespace kavir::ccx {

struct CcxRigidInput {
  const FullModel* full = nullptr;
  const Reduced* reduced = nullptr;
  const std::vector<Master>* masters = nullptr;
  std::vector<Eigen::Vector3d> pos;  // the masters' positions
  Eigen::MatrixXd admissible;        // 6 x a: the rigid motions the supports allow
  std::string dof_name;              // JOB.dof, for messages
  bool whole = true;                 // the whole model's eigenpairs may be computed
  importer::Support support = importer::Support::kFromData;
};

struct CcxRigid {
  importer::RigidDecision decision;
  // The whole model's lowest eigenvalues, ascending, when they were computed
  // (rigid-body modes first), for the comparison of frequencies.
  Eigen::VectorXd whole_lambda;
  Eigen::VectorXd whole_delta;  // their rounding scales
};

// The whole model's lowest eigenpairs with their rounding scales: as many as
// the pairs `cond` of the model condensed onto masters show zero or
// undecided, and eleven elastic ones more, about a shift below zero by a
// hundredth of cond's lowest eigenvalue above rounding. fault set when they
// were not found.
importer::ScaledPairs whole_lowest_pairs(const FullModel& full, const importer::ScaledPairs& cond);

// Throws ImportError as importer::decide_rigid_modes.
CcxRigid decide_ccx_rigid(const CcxRigidInput& in);

}  // namespace kavir::ccx
