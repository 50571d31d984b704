// Stiffness of a 3D Euler-Bernoulli beam element (12 degrees of freedom:
// ux, uy, uz, rx, ry, rz at each end) in global coordinates.
#pragma once

#include <Eigen/Dense>

namespace genjob {

struct BeamSection {
  double e = 2.1e11;  // Young's modulus, N/m^2 (steel)
  double g = 8.1e10;  // shear modulus, N/m^2
  double area = 0.0;  // m^2
  double iy = 0.0;    // second moments of area about the local y and z axes, m^4
  double iz = 0.0;
  double it = 0.0;      // torsion constant, m^4
  double rho = 7850.0;  // density, kg/m^3
};

// Circular tube of outer diameter d and wall thickness t (metres).
BeamSection tube_section(double d, double t);

using Matrix12 = Eigen::Matrix<double, 12, 12>;

// Global stiffness of the element from point a to point b. The local y axis
// is taken perpendicular to the element and to the global z axis (to the
// global y axis for a vertical element).
Matrix12 beam_stiffness(const BeamSection& s, const Eigen::Vector3d& a, const Eigen::Vector3d& b);

}  // namespace genjob
