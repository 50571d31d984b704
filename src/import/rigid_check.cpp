#include "import/rigid_check.h"

#include <algorithm>
#include <cmath>

#include "modal/rigid_modes.h"

namespace kavir::importer {

namespace {

// Relative deviation of a from b; the scale is |b|, or 1 for b = 0.
double rel(double a, double b) {
  const double s = std::abs(b) > 0.0 ? std::abs(b) : 1.0;
  return std::abs(a - b) / s;
}

// The check from G = R'M R, with R the rigid motions about the nodes'
// centroid c (rigid_motions), and the stiffness ratio.
RigidBodyCheck from_gram(const Eigen::MatrixXd& G, const Eigen::Vector3d& c, double kr,
                         double k_norm, double r_norm) {
  RigidBodyCheck out;
  out.mass = G(0, 0);
  // The coupling block of translations and rotations is -m [g]x, g the
  // centre of gravity from c: m gx at (1,2), m gy at (2,0), m gz at (0,1),
  // the negatives mirrored; the mean of both halves.
  const Eigen::Matrix3d B = G.block<3, 3>(0, 3);
  Eigen::Vector3d g = Eigen::Vector3d::Zero();
  if (out.mass > 0.0)  // else no centre of gravity: left at c
    g = Eigen::Vector3d(0.5 * (B(1, 2) - B(2, 1)), 0.5 * (B(2, 0) - B(0, 2)),
                        0.5 * (B(0, 1) - B(1, 0))) /
        out.mass;
  // Inertia tensor about c, then about the centre of gravity.
  Eigen::Matrix3d J = G.block<3, 3>(3, 3);
  J -= out.mass * (g.squaredNorm() * Eigen::Matrix3d::Identity() - g * g.transpose());
  out.cog = c + g;
  out.inertia = {J(0, 0), J(1, 1), J(2, 2), J(0, 1), J(0, 2), J(1, 2)};
  const double kn = k_norm * r_norm;
  out.stiffness_rel = kn > 0.0 ? kr / kn : 0.0;  // K = 0 moves nothing: ratio 0
  return out;
}

Eigen::Vector3d centroid(const std::vector<Eigen::Vector3d>& pos) {
  Eigen::Vector3d c = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& p : pos) c += p;
  return pos.empty() ? c : Eigen::Vector3d(c / static_cast<double>(pos.size()));
}

}  // namespace

RigidBodyCheck rigid_body_check(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                                const std::vector<Eigen::Vector3d>& pos) {
  const Eigen::MatrixXd R = rigid_motions(pos);
  const Eigen::MatrixXd G = R.transpose() * M * R;
  return from_gram(G, centroid(pos), (K * R).norm(), K.norm(), R.norm());
}

RigidBodyCheck rigid_body_check(const Eigen::SparseMatrix<double>& K,
                                const Eigen::SparseMatrix<double>& M,
                                const std::vector<Eigen::Vector3d>& pos) {
  const Eigen::MatrixXd R = rigid_motions(pos);
  const Eigen::MatrixXd MR = M * R;
  const Eigen::MatrixXd G = R.transpose() * MR;
  const Eigen::MatrixXd KR = K * R;
  return from_gram(G, centroid(pos), KR.norm(), K.norm(), R.norm());
}

void compare_with_summary(RigidBodyCheck& c, const std::vector<Eigen::Vector3d>& pos,
                          const MassSummary& ms) {
  const InertiaTensor t = inertia_about_cog(ms);
  c.mass_rel = rel(c.mass, ms.mass);
  double size = 0.0;
  for (const Eigen::Vector3d& p : pos) size = std::max(size, (p - ms.cog).norm());
  c.cog_rel = (c.cog - ms.cog).norm() / (size > 0.0 ? size : 1.0);  // one node at the cog: 1
  const double jmax = std::max({std::abs(t.jxx), std::abs(t.jyy), std::abs(t.jzz), 1e-300});
  const double dj[6] = {c.inertia.jxx - t.jxx, c.inertia.jyy - t.jyy, c.inertia.jzz - t.jzz,
                        c.inertia.jxy - t.jxy, c.inertia.jxz - t.jxz, c.inertia.jyz - t.jyz};
  c.inertia_rel = 0.0;
  for (double d : dj) c.inertia_rel = std::max(c.inertia_rel, std::abs(d) / jmax);
}

MassSummary summary_from_check(const RigidBodyCheck& c, const std::string& set) {
  MassSummary m;
  m.set = set;
  m.mass = c.mass;
  m.cog = c.cog;
  return with_inertia(m, c.inertia);
}

}  // namespace kavir::importer
