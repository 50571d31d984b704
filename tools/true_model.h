// The "true" lumped model of a generated job: a mass and three own moments of
// inertia per node (each body's centre of mass at its node), its global mass
// properties and its lowest eigenpairs on the frame's stiffness.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "fit_check.h"
#include "frame_model.h"
#include "run_params.h"
#include "shared_listings.h"

namespace genjob {

// Mass properties about a point: M, then Jxx, Jyy, Jzz (own moments added),
// Jxy = -sum m x y, Jxz, Jyz, with coordinates relative to the point.
MassProps mass_props(const std::vector<Eigen::Vector3d>& pos, const std::vector<Body>& bodies,
                     const Eigen::Vector3d& about);

// Lowest eigenpairs of K v = lambda M v, M = diag(m, m, m, Jxx, Jyy, Jzz) per
// node; the vectors (columns) have unit modal mass.
struct Modes {
  Eigen::VectorXd lambda;
  Eigen::MatrixXd vec;
};
Modes lowest_modes(const Eigen::MatrixXd& k, const std::vector<Body>& bodies, int count);

struct TrueModel {
  std::vector<Body> bodies;
  double mount = 0.0;  // ground-spring fraction used for the stiffness
  Eigen::MatrixXd k;
  Modes modes;
  MassProps props;  // about the centre of mass
  FitCheck check;   // on the unrounded data
};

// The fit input that the unrounded model gives (the listings carry it rounded).
FitInput exact_fit_input(const RunParams& p, const Frame& f, const TrueModel& t);

// Chooses masses (above the smallest admissible share) and own moments (inside
// the frequency window of the stiffness rows, within the shape parameter), and
// puts the frame on soft mounts only as far as the mass rows need it.
TrueModel design_true_model(const Frame& f, const RunParams& p, int neig, Rng& rng);

}  // namespace genjob
