// One pass of the mass fit: the LP built once, then solved again and again
// while eps is bisected between 0 and EPS0.
#pragma once

#include "optimize/lp_data.h"
#include "optimize/lp_solver.h"
#include "optimize/optimize_options.h"
#include "run/platform.h"

namespace kavir {

// Cost vector c(1..4 NMASS) from OBJFUN and the cost weights. A weight that
// is not a positive finite number counts as 1.0, so that no cost divides by
// zero.
void cost_vector(int OBJFUN, const ColVec& WEIGHT, int NMASS, ColVec& c);

// Achieved values of a solution: the global rows' activities, or for
// |KIND| = 1 the sums over the bodies at node + pass offset; the modal rows'
// activities for 10+j.
void achieved_values(const ColVec& x, const RowVec& act, const BodyVec& NODEX, const BodyVec& NODEY,
                     const BodyVec& NODEZ, const BodyVec& PASSOFFX, const BodyVec& PASSOFFY,
                     const BodyVec& PASSOFFZ, int NMASS, int NEIG, int KIND, TargetVec& PASSACH);

// One pass. STATUS: 0; -10 when the problem is empty or too large (no solve
// made); 10 when the first solve fails other than by infeasibility. A first
// solve without a feasible point sets RETCODE to 5 and takes the point of
// least infeasibility as the pass result. Reads OBJFUN and SAMPLE; refreshes
// the console's progress display once per eps tried.
//
// The bisection is decided by eps* or by solves (options); either way the
// eps tried, EPS and STATUS are the same. EPSSTAR (when given) receives the
// pass's eps*, or -1 when it is not known: no eps has a feasible point, or
// the solver could not tell, or the pass did not compute it (bisection by
// solves, RETCODE already 5, or a feasible point at the smallest eps the
// bisection can try, below which eps* decides nothing).
void INOPT(LpMatrix& AMAT, const TargetVec& TARGET, const BodyVec& NODEX, const BodyVec& NODEY,
           const BodyVec& NODEZ, const EigMat& EIGVEC, ColVec& PASSPROP, const BodyVec& PASSOFFX,
           const BodyVec& PASSOFFY, const BodyVec& PASSOFFZ, double& EPS, double EPS0,
           double& PROGRESS, double DSTEP, TargetVec& PASSACH, BoundVec& BL, BoundVec& BU,
           double MINMASS, const ColVec& WEIGHT, int NMASS, int NEIG, int NSTEP, int KIND,
           int PASSNO, int& STATUS, CommonArea& C, LpSolver& solver, Console& console,
           const OptimizeOptions& options = {}, double* EPSSTAR = nullptr);

}  // namespace kavir
