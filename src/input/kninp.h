// Model input stage: reads the control file and, through ANSINP, the FE
// result listings into the model store, and creates the generation-3 MBS data
// file when MBSCODE asks for it.
#pragma once

#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// The model-input stage: control file, FE result listings, modal-mass
// targets, and the generation-3 data file when it is wanted. Sets STATUS (0 on
// success) and leaves the unit of the file at fault in IOUNIT.
void KNINP(ModelStore& S, CommonArea& C, Io& io);

}  // namespace kavir
