// Output stage: the result report on the listing, then the generation-3 and
// generation-4 MBS input files.
#pragma once

#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// The output stage: the result report on the listing, then the MBS input
// files as MBSCODE asks.
// Reads of S: NMASS, NEIG, the node positions NODEX.. and REFX.., the
// offsets OFFX.., TARGET, ACHIEVED, BODYPROP, NODENO, EPSEND and the names;
// of C: MODPAR, MBSCODE, LISTUNIT, RETCODE and what the report prints.
// Writes of S: BODYPROP (MODPAR 1), CAUSE (0 when out of range), STATUS and
// IOUNIT (-9 and 9 when an MBS file fails); of C: RETCODE (the review
// code 5 becomes 0 once reported).
void KNOUT(ModelStore& S, CommonArea& C, Io& io);

}  // namespace kavir
