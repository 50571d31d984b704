// The constraint matrix of the linear program of the mass fit, and the size
// and stiffness facts that its bounds share with it.
#pragma once

#include "optimize/lp_data.h"

namespace kavir {

// Builds AMAT (rows 1..NCLIN, columns 1..4 NMASS) for the body positions
// node + pass offset. status 0, or -10 when the problem is empty or larger
// than the matrix (then nothing is built). Reads FORMINV and KDIAG.
void KOMA(LpMatrix& AMAT, const EigMat& EIGVEC, const BodyVec& NODEX, const BodyVec& NODEY,
          const BodyVec& NODEZ, const BodyVec& PASSOFFX, const BodyVec& PASSOFFY,
          const BodyVec& PASSOFFZ, int NMASS, int NEIG, int KIND, int PASSNO, int& status,
          const CommonArea& C);

// Whether the counts fit the matrix: 1 <= 4 NMASS <= 200, 1 <= NCLIN <= 720,
// 0 <= NEIG <= 10.
bool lp_size_ok(int NMASS, int NEIG, int KIND);

// Smallest diagonal stiffness of the three translations of body i's node.
double translation_stiffness(const CommonArea& C, int i);

}  // namespace kavir
