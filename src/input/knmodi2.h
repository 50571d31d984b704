// Frequency limits and stiffness diagonal for the mass fit, formed from the
// eigenvalues and the condensed stiffness matrix after the listings are read.
#pragma once

#include "run/model_data.h"

namespace kavir {

// From the eigenvalues OMEGA2(1..NEIG) and the stiffness matrix KMAT of the
// NMASS bodies: the frequency limits FREQLO and FREQHI of the mass fit and the
// stiffness diagonal KDIAG. Reads C.OMEGA2 and C.KMAT; writes C.FREQLO,
// C.FREQHI and C.KDIAG.
void KNMODI2(double& STIFFINV, int& NMASS, int& NEIG, CommonArea& C);

}  // namespace kavir
