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

// The same bounds as functions of eps. Every band of the LP widens as eps
// grows: a variable bound is constant, and row r is bounded by
//   max(floor, lo0 + lo1 eps) <= (A x)(r) <= hi0 + hi1 eps
// (the floor is the 0 of a stiffness row's max(0, a - b eps), -inf for every
// other row). Entries 1..N + NCLIN are set as LIMITS sets BL and BU; with
// counts out of range NCLIN is 0 and nothing is written.
struct EpsBounds {
  BoundVec lo0, lo1, hi0, hi1, floor;
};
void eps_limits(EpsBounds& B, const TargetVec& TARGET, double MINMASS, int NMASS, int& NCLIN,
                int NEIG, int KIND, const CommonArea& C);

// The bounds of B at eps for entries 1..count: BL = max(floor, lo0 + lo1 eps),
// BU = hi0 + hi1 eps (an infinite side stays infinite).
void bounds_at(const EpsBounds& B, int count, double eps, BoundVec& BL, BoundVec& BU);

}  // namespace kavir
