// Unit systems and moment ranges for generated jobs.
//
// A designed model (in metre, kilogram, second) is carried into another unit
// system without changing its physics: lengths times b, masses times a,
// times stay seconds. A degree of freedom with mass factor g (a for a
// translation, a b^2 for a rotation) changes the matrices by D = diag(sqrt g):
// K' = D K D, M' = D M D, so the eigenvalues stay and the eigenvectors become
// D^-1 v, which keeps unit modal mass. Translational stiffness goes times a
// (force a b over length b), rotational times a b^2, the coupling terms times
// a b.
//
// The moment factor c scales the own moments of inertia by the same kind of
// change on the rotations alone (rotational mass factor a b^2 c): the
// frequencies, the modal masses and every ratio of the fit's stiffness rows
// stay, while the own moments move against m L^2. Real models show own
// moments from about 1e-6 to 1e2 of m L^2.
#pragma once

#include "frame_model.h"
#include "true_model.h"

namespace genjob {

struct UnitFactors {
  double mass = 1.0;    // a
  double length = 1.0;  // b
  double moment = 1.0;  // c
  bool identity() const { return mass == 1.0 && length == 1.0 && moment == 1.0; }
};

// Usable factors: finite and positive.
bool valid_factors(const UnitFactors& u);

// Carries the frame and its model into the scaled units; the model's mass
// properties and its check against the fit's rows are made anew.
void change_units(const UnitFactors& u, const RunParams& p, Frame& f, TrueModel& t);

}  // namespace genjob
