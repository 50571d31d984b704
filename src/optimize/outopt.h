#pragma once

#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// The optimization stage: passes of bisection over eps with variation steps
// between them; the best pass fills BODYPROP, ACHIEVED, the offsets, EPSEND
// and CAUSE.
void OUTOPT(ModelStore& S, CommonArea& C, Io& io);

}  // namespace kavir
