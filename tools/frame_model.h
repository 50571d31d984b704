// The finite-element model behind a generated job: a 3D frame of steel tubes
// between the chosen nodes, held at its first node by a short, stiff support
// member, optionally on soft mounts at every node.
#pragma once

#include <Eigen/Dense>
#include <vector>

#include "beam_element.h"
#include "shared_listings.h"

namespace genjob {

struct Member {
  int a = 0, b = 0;  // 0-based node indices
  BeamSection section;
};

struct Frame {
  std::vector<Eigen::Vector3d> pos;  // absolute node positions, m
  std::vector<int> node_number;      // FE node numbers, increasing
  int unused_node_number = 0;        // a further node of the FE model, not a body
  Eigen::Vector3d unused_node_pos = Eigen::Vector3d::Zero();
  std::vector<Member> members;
  Eigen::Vector3d support_point = Eigen::Vector3d::Zero();  // clamped end of the support
  BeamSection support_section;
  std::vector<double> structural_mass;  // half the mass of every member at each end, kg

  int nodes() const { return static_cast<int>(pos.size()); }
};

// Nodes on a jittered grid, visited by a snake path so that consecutive nodes
// are neighbours (the chain), with cross members between some other
// neighbours. Node 1 is a corner of the grid.
Frame build_frame(int n, Rng& rng);

// The stiffness matrix of order 6n (per node ux, uy, uz, rx, ry, rz). With
// mount > 0 every node also rests on ground springs whose stiffness is that
// fraction of the smallest translational (rotational) diagonal term that the
// members give the node.
Eigen::MatrixXd assemble_stiffness(const Frame& frame, double mount);

}  // namespace genjob
