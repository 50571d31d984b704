#include "beam_element.h"

#include <cmath>

namespace genjob {

BeamSection tube_section(double d, double t) {
  const double pi = 3.14159265358979323846;
  const double di = d - 2.0 * t;
  BeamSection s;
  s.area = pi * (d * d - di * di) / 4.0;
  s.iy = pi * (std::pow(d, 4) - std::pow(di, 4)) / 64.0;
  s.iz = s.iy;
  s.it = 2.0 * s.iy;
  return s;
}

namespace {

Matrix12 local_stiffness(const BeamSection& s, double l) {
  Matrix12 k = Matrix12::Zero();
  const double ea = s.e * s.area / l;
  const double gj = s.g * s.it / l;
  k(0, 0) = k(6, 6) = ea;
  k(0, 6) = k(6, 0) = -ea;
  k(3, 3) = k(9, 9) = gj;
  k(3, 9) = k(9, 3) = -gj;

  // Bending in the local x-y plane (uy, rz) and in the x-z plane (uz, ry);
  // the sign of the coupling terms differs between the two planes.
  const double ez = s.e * s.iz, ey = s.e * s.iy;
  const double l2 = l * l, l3 = l2 * l;
  auto plane = [&](int u, int r, double ei, double sign) {
    const int u2 = u + 6, r2 = r + 6;
    const double a = 12.0 * ei / l3, b = sign * 6.0 * ei / l2;
    const double c = 4.0 * ei / l, d = 2.0 * ei / l;
    k(u, u) = k(u2, u2) = a;
    k(u, u2) = k(u2, u) = -a;
    k(u, r) = k(r, u) = b;
    k(u, r2) = k(r2, u) = b;
    k(u2, r) = k(r, u2) = -b;
    k(u2, r2) = k(r2, u2) = -b;
    k(r, r) = k(r2, r2) = c;
    k(r, r2) = k(r2, r) = d;
  };
  plane(1, 5, ez, 1.0);
  plane(2, 4, ey, -1.0);
  return k;
}

}  // namespace

Matrix12 beam_stiffness(const BeamSection& s, const Eigen::Vector3d& a, const Eigen::Vector3d& b) {
  const Eigen::Vector3d axis = b - a;
  const double l = axis.norm();
  const Eigen::Vector3d ex = axis / l;
  Eigen::Vector3d ref = Eigen::Vector3d::UnitZ();
  if (std::abs(ex.dot(ref)) > 0.9) ref = Eigen::Vector3d::UnitY();
  const Eigen::Vector3d ey = ref.cross(ex).normalized();
  const Eigen::Vector3d ez = ex.cross(ey);
  Eigen::Matrix3d r;  // rows: local axes in global components
  r.row(0) = ex;
  r.row(1) = ey;
  r.row(2) = ez;
  Matrix12 t = Matrix12::Zero();
  for (int blk = 0; blk < 4; ++blk) t.block<3, 3>(3 * blk, 3 * blk) = r;
  return t.transpose() * local_stiffness(s, l) * t;
}

}  // namespace genjob
