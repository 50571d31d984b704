// Reader of the FE result listings: mass summary with stiffness matrix, node
// coordinates, eigenvalues and eigenvectors; writes the matrix file too.
#pragma once

#include "records/text_field.h"
#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// Reads the FE result listings named by the next lines of the control file
// (open on unit 1, right after the control record): global targets TARGET(1),
// (5..10), the reference point, the stiffness matrix KMAT, the nodes NODENO
// and POSX, POSY, POSZ, and when eigenvectors are fitted (NEIG x KIND not 0)
// OMEGA2, EIGVEC, FREQLO, FREQHI and KDIAG. With MBSCODE 1 or -1 it writes
// the matrix file and leaves its name in MATNAME. NAME1..NAME3 receive the
// listings' full names. STATUS 0 on success; on a failure STATUS and IOUNIT
// tell which file failed and how, and what was read so far stays.
void ANSINP(Vec<double, kMaxTargets>& TARGET, Vec<double, kMaxBodies>& POSX,
            Vec<double, kMaxBodies>& POSY, Vec<double, kMaxBodies>& POSZ,
            Mat<double, kMaxEig, kMaxDof>& EIGVEC, double& REFX, double& REFY, double& REFZ,
            Vec<int, kMaxBodies>& NODENO, int& NMASS, int& NEIG, int& KIND, int& STATUS,
            int& IOUNIT, Text120& DIRNAME, Text120& NAME1, Text120& NAME2, Text120& NAME3,
            CommonArea& C, Io& io);

}  // namespace kavir
