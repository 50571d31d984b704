/*
 * Rescales a frame and its model in place, then rebuilds the derived properties from the scaled
 * data. The factors must pass valid_factors first, as their square roots are inverted.
 */
#include "units.h"

#include <cmath>

namespace genjob {

bool valid_factors(const UnitFactors& u) {
  for (double v : {u.mass, u.length, u.moment})
    if (!std::isfinite(v) || v <= 0.0) return false;
  return true;
}

void change_units(const UnitFactors& u, const RunParams& p, Frame& f, TrueModel& t) {
  if (u.identity()) return;
  const double a = u.mass, b = u.length, c = u.moment;
  for (Eigen::Vector3d& x : f.pos) x *= b;
  f.unused_node_pos *= b;
  f.support_point *= b;
  for (double& m : f.structural_mass) m *= a;

  const double rot = a * b * b * c;
  for (Body& body : t.bodies) {
    body.m *= a;
    body.jxx *= rot;
    body.jyy *= rot;
    body.jzz *= rot;
  }
  // D = diag(sqrt g) per degree of freedom.
  const Eigen::Index dofs = t.k.rows();
  Eigen::VectorXd d(dofs);
  // With a = 4, b = 0.5 and c = 1, rot is 1 and d repeats 2, 2, 2, 1, 1, 1.
  for (Eigen::Index r = 0; r < dofs; ++r) d[r] = std::sqrt(r % 6 < 3 ? a : rot);
  t.k = d.asDiagonal() * t.k * d.asDiagonal();
  if (t.modes.vec.size() > 0) t.modes.vec = d.cwiseInverse().asDiagonal() * t.modes.vec;

  // A common mass factor cancels in the centre of mass, so that only scales by b.
  t.props = mass_props(f.pos, t.bodies, t.props.com * b);
  t.check = check_fit(exact_fit_input(p, f, t), t.bodies);
}

}  // namespace genjob
