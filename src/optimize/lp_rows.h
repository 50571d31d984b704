// The constraint matrix and the bounds of the linear program of the mass fit.
#pragma once

#include <limits>

#include "optimize/lp_data.h"

namespace kavir {

// A bound that does not limit: a free side of a row.
constexpr double kNoLower = -std::numeric_limits<double>::infinity();
constexpr double kNoUpper = std::numeric_limits<double>::infinity();

// Builds AMAT (rows 1..NCLIN, columns 1..4 NMASS) for the body positions
// node + pass offset. status 0, or -10 when the problem is empty or larger
// than the matrix (then nothing is built). Reads FORMINV and KDIAG.
void KOMA(LpMatrix& AMAT, const EigMat& EIGVEC, const BodyVec& NODEX, const BodyVec& NODEY,
          const BodyVec& NODEZ, const BodyVec& PASSOFFX, const BodyVec& PASSOFFY,
          const BodyVec& PASSOFFZ, int NMASS, int NEIG, int KIND, int PASSNO, int& status,
          const CommonArea& C);

// Sets the variable bounds BL/BU(1..4 NMASS) and the row bounds
// BL/BU(4 NMASS + r) for the band parameter eps, and returns the row count.
// Rows that set no limit get kNoLower/kNoUpper. Reads FORMINV, STIFFINV,
// FREQLO, FREQHI and KDIAG. With counts out of range NCLIN is 0 and nothing
// is written.
void LIMITS(BoundVec& BL, BoundVec& BU, const TargetVec& TARGET, double eps, double MINMASS,
            int NMASS, int& NCLIN, int NEIG, int KIND, const CommonArea& C);

// Whether the counts fit the matrix: 1 <= 4 NMASS <= 200, 1 <= NCLIN <= 720,
// 0 <= NEIG <= 10.
bool lp_size_ok(int NMASS, int NEIG, int KIND);

// Smallest diagonal stiffness of the three translations of body i's node.
double translation_stiffness(const CommonArea& C, int i);

}  // namespace kavir
