// The lumped model as a MuJoCo model (MJCF): one body per lumped body with
// its fitted mass, centre of mass and own moments of inertia, six joints per
// body for its small motions, and the condensed stiffness matrix carried
// exactly by fixed tendons.
//
// Conventions of the file:
// - A body's frame lies at its node, axes parallel to the global ones. Its
//   joints, in this order: slides along x, y, z and hinges about x, y, z
//   through the node; their coordinates are the node's six degrees of
//   freedom in the order of the stiffness matrix, with the joints of body 1
//   first. Every body is a child of the world, so the joints give each
//   body's motion against the rest position.
// - The stiffness matrix is a sum of springs, K = sum of d_k u_k u_k', from
//   its Cholesky factors, or for a semidefinite K its LDL' factors with
//   diagonal pivoting. Each spring with d_k > 0
//   becomes a fixed tendon of length u_k' q (its coefficients u_k),
//   stiffness d_k and rest length 0, the tendon length at the rest position
//   (all joint coordinates 0). Its passive force on the joints is
//   -d_k u_k u_k' q, so the tendons together give -K q. Pivots of 0 and
//   below (rigid motions of a free model, rounding) carry no spring; a
//   comment of the file says how many and how large.
// - Gravity is 0 (kavir has no units); no contacts, no damping, no limits.
#pragma once

#include <Eigen/Dense>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavir {

struct MjcfBody {
  int node = 0;                                             // FE node number
  Eigen::Vector3d node_position = Eigen::Vector3d::Zero();  // FE coordinates
  Eigen::Vector3d com_offset = Eigen::Vector3d::Zero();     // centre of mass minus node
  double mass = 0.0;
  Eigen::Vector3d moments = Eigen::Vector3d::Zero();  // own, about the centre of mass
};

struct MjcfModel {
  std::string job;      // the model's name
  std::string version;  // kavir's
  std::vector<MjcfBody> bodies;
  Eigen::MatrixXd K;  // order 6 bodies.size(), the body's six DOFs in joint order
};

// Empty when every body can be a body of MuJoCo; else an English text that
// names the first body that cannot: a mass or moment that is not finite or
// not above MuJoCo's least value (1e-15), or one moment larger than the sum
// of the other two (no real body has such moments; MuJoCo refuses them).
std::string mjcf_fault(const MjcfModel& model);

// The file's lines, without line ends, each handed to line as it is formed,
// and the tendons, a tendon at a time, to lines as text whose lines each end
// in '\n'; ASCII throughout. The model must be free of faults; a K not of
// order 6 bodies.size() counts as no stiffness. The model is taken whole
// (move it in): its K becomes the factor the tendons are read from, so that
// at 50 bodies no further 720 kB are asked of the system.
void write_mjcf(MjcfModel model, const std::function<void(std::string_view)>& line,
                const std::function<void(std::string_view)>& lines);

// The whole file as one text, each line ending in '\n'.
std::string mjcf_text(const MjcfModel& model);

}  // namespace kavir
