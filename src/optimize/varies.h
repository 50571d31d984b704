// The variation step between two passes: find the fitted quantity closest to
// a bound of its band (the termination cause) and change the model for the
// next pass.
#pragma once

#include "optimize/lp_data.h"

namespace kavir {

// Resets the weights to 1.0, sets CAUSE and then moves or scales the pass
// offsets (causes 2..10) or changes one or all weights (causes 1, 10+j).
// BL/BU are the bounds of the last solve of the pass; AMAT its matrix.
void VARIES(const LpMatrix& AMAT, const TargetVec& TARGET, const TargetVec& PASSACH,
            const ColVec& PASSPROP, const BodyVec& NODEX, const BodyVec& NODEY,
            const BodyVec& NODEZ, BodyVec& PASSOFFX, BodyVec& PASSOFFY, BodyVec& PASSOFFZ,
            const BoundVec& BL, const BoundVec& BU, double MINMASS, ColVec& WEIGHT, int KIND,
            int& CAUSE, int NMASS, int NEIG);

}  // namespace kavir
