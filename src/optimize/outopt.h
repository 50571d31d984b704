// Optimization stage: fits the bodies' masses and own moments by linear
// programming, pass after pass, and keeps the best pass.
#pragma once

#include "optimize/lp_solver.h"
#include "optimize/optimize_options.h"
#include "run/io.h"
#include "run/model_data.h"

namespace kavir {

// The optimization stage: passes of bisection over eps with variation steps
// between them, each linear program solved by the given solver; the best
// pass fills BODYPROP, ACHIEVED, the offsets, EPSEND and CAUSE, and C.SOLVER
// the solver's counts.
//
// STATUS: 0, also when a later pass fails (the best earlier pass is the
// result). When the first pass fails (-10: problem empty or too large; 10:
// its first solve failed) STATUS is that status and no result is stored, so
// the run ends with return code -100 or 100 instead of a report of an empty
// fit.
//
// Each pass's eps and eps* go to C.PASSEPS and C.PASSEPSSTAR (-1 where eps*
// is not known). The options choose how the bisection is decided.
// Reads of S: NMASS, NEIG, KIND, NSTEP, NVAR, EPS0, MINMASS, TARGET, the
// node positions NODEX.. and EIGVEC; of C: OBJFUN, SAMPLE, FORMINV,
// STIFFINV, KDIAG and RETCODE. Writes of S: BODYPROP, ACHIEVED, OFFX..,
// EPSEND, CAUSE, STATUS and PROGRESS; of C: RETCODE (5: a fit to review),
// PASSEPS, PASSEPSSTAR and SOLVER.
void OUTOPT(ModelStore& S, CommonArea& C, LpSolver& solver, Console& console,
            const OptimizeOptions& options = {});

}  // namespace kavir
