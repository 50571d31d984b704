// The variable and row bounds of the linear program of the mass fit.
#pragma once

#include <limits>

#include "optimize/lp_data.h"

namespace kavir {

// A bound that does not limit: a free side of a row.
constexpr double kNoLower = -std::numeric_limits<double>::infinity();
constexpr double kNoUpper = std::numeric_limits<double>::infinity();

// Sets the variable bounds BL/BU(1..4 NMASS) and the row bounds
// BL/BU(4 NMASS + r) for the band parameter eps, and returns the row count.
// Rows that set no limit get kNoLower/kNoUpper. Reads FORMINV, STIFFINV,
// FREQLO, FREQHI and KDIAG. With counts out of range NCLIN is 0 and nothing
// is written.
void LIMITS(BoundVec& BL, BoundVec& BU, const TargetVec& TARGET, double eps, double MINMASS,
            int NMASS, int& NCLIN, int NEIG, int KIND, const CommonArea& C);

}  // namespace kavir
