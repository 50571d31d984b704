// A model's mass summary: total mass, centre of gravity and the second
// moments about it, and the inertia tensor made from them.
#pragma once

#include <Eigen/Core>
#include <string>

namespace kavir::importer {

struct MassSummary {
  std::string set;  // what it is of (an element set, "whole model, R'M R", a file)
  double mass = 0.0;
  Eigen::Vector3d cog = Eigen::Vector3d::Zero();  // centre of gravity
  // Second moments about the centre of gravity: xx = integral of x^2 dm,
  // xy = integral of x y dm (plus sign), and so on.
  double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
};

// The inertia tensor about the centre of gravity from the second moments:
// Jxx = yy + zz, Jyy = xx + zz, Jzz = xx + yy, and the off-diagonal tensor elements
// Jxy = -xy, Jxz = -xz, Jyz = -yz (the sign convention of the program's products of inertia).
struct InertiaTensor {
  double jxx = 0, jyy = 0, jzz = 0, jxy = 0, jxz = 0, jyz = 0;
};

inline InertiaTensor inertia_about_cog(const MassSummary& s) {
  InertiaTensor t;
  t.jxx = s.yy + s.zz;
  t.jyy = s.xx + s.zz;
  t.jzz = s.xx + s.yy;
  t.jxy = -s.xy;
  t.jxz = -s.xz;
  t.jyz = -s.yz;
  return t;
}

// The second moments of an inertia tensor about the centre of gravity (the
// inverse of inertia_about_cog): xx = (Jyy + Jzz - Jxx) / 2, ..., xy = -Jxy.
inline MassSummary with_inertia(MassSummary s, const InertiaTensor& j) {
  s.xx = 0.5 * (j.jyy + j.jzz - j.jxx);
  s.yy = 0.5 * (j.jxx + j.jzz - j.jyy);
  s.zz = 0.5 * (j.jxx + j.jyy - j.jzz);
  s.xy = -j.jxy;
  s.xz = -j.jxz;
  s.yz = -j.jyz;
  return s;
}

}  // namespace kavir::importer
