// Output stage: the result report on the listing, then the generation-3 and
// generation-4 MBS input files.
#pragma once

#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// The output stage: the result report on the listing, then the MBS input
// files as MBSCODE asks.
void KNOUT(ModelStore& S, CommonArea& C, Io& io);

}  // namespace kavir
