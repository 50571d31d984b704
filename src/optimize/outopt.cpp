#include "optimize/outopt.h"

#include <cstdio>
#include <memory>
#include <string>

#include "optimize/inopt.h"
#include "optimize/varies.h"

namespace kavir {

namespace {

// Working data of the stage, allocated once and reused by every pass.
struct OptWork {
  LpMatrix AMAT;
  BoundVec BL, BU;
  ColVec WEIGHT, PASSPROP;
  BodyVec PASSOFFX, PASSOFFY, PASSOFFZ;
  TargetVec PASSACH;
  double EPS = 0.0;
  int PASSNO = 0;
};

// The message for a pass that ended without a result: the first pass ends
// the run (return code 100 or -100), a later one ends the optimization with
// the best pass before it.
void report_failed_pass(int PASSNO, double EPS, int status, const LpSolver& solver,
                        Console& console) {
  char eps[32];
  std::snprintf(eps, sizeof eps, "%.6g", EPS);
  std::string text = "optimization pass " + std::to_string(PASSNO + 1) + ": ";
  if (status == -10) {
    text += "the linear program is too large or empty";
  } else {
    text += "no usable solution of the linear program at eps = " + std::string(eps);
    const std::string why = solver.failure();
    if (!why.empty()) text += " (" + why + ")";
  }
  text += PASSNO == 0 ? "; the run ends" : "; the result is the best earlier pass";
  console.message(text);
}

}  // namespace

void OUTOPT(ModelStore& S, CommonArea& C, LpSolver& solver, Console& console,
            const OptimizeOptions& options) {
  auto work = std::make_unique<OptWork>();  // the matrix alone is 1.1 MB
  OptWork& W = *work;
  // Start.
  S.STATUS = 0;
  S.EPSEND = S.EPS0;
  double best = S.EPS0;
  W.PASSNO = 0;
  for (int q = 1; q <= kMaxLpCols; ++q) W.WEIGHT(q) = 1.0;
  // Offsets start at 0 (value-initialised).
  const int n = S.NMASS;
  const int nq = S.KIND == 0 ? 10 : 10 + S.NEIG;

  for (;;) {
    // One pass.
    int status = 0;
    double star = -1.0;
    INOPT(W.AMAT, S.TARGET, S.NODEX, S.NODEY, S.NODEZ, S.EIGVEC, W.PASSPROP, W.PASSOFFX, W.PASSOFFY,
          W.PASSOFFZ, W.EPS, S.EPS0, S.PROGRESS, S.DSTEP, W.PASSACH, W.BL, W.BU, S.MINMASS,
          W.WEIGHT, n, S.NEIG, S.NSTEP, S.KIND, W.PASSNO, status, C, solver, console, options,
          &star);
    // A failed pass ends the stage; the first one has nothing to fall
    // back on and reports its status. Either way the person running the job
    // learns why.
    if (status != 0) {
      report_failed_pass(W.PASSNO, W.EPS, status, solver, console);
      S.STATUS = W.PASSNO == 0 ? status : 0;
      C.SOLVER = solver.counts();
      return;
    }
    if (W.PASSNO < 1001) {  // NVAR is at most 1000 after the control record
      C.NPASS = W.PASSNO + 1;
      C.PASSEPS(C.NPASS) = W.EPS;
      C.PASSEPSSTAR(C.NPASS) = star;
    }
    // Keep the pass when it is at least as good as the best (a tie goes
    // to the later pass).
    if (W.EPS <= best) {
      best = W.EPS;
      S.EPSEND = W.EPS;
      for (int q = 1; q <= 4 * n; ++q) S.BODYPROP(q) = W.PASSPROP(q);
      for (int i = 1; i <= n; ++i) {
        S.OFFX(i) = W.PASSOFFX(i);
        S.OFFY(i) = W.PASSOFFY(i);
        S.OFFZ(i) = W.PASSOFFZ(i);
      }
      for (int k = 1; k <= nq; ++k) S.ACHIEVED(k) = W.PASSACH(k);
      if (C.RETCODE == kRetcodeReview) break;
    }
    // Next pass after a variation step on the pass just finished.
    if (W.PASSNO >= S.NVAR) break;
    ++W.PASSNO;
    VARIES(W.AMAT, S.TARGET, W.PASSACH, W.PASSPROP, S.NODEX, S.NODEY, S.NODEZ, W.PASSOFFX,
           W.PASSOFFY, W.PASSOFFZ, W.BL, W.BU, S.MINMASS, W.WEIGHT, S.KIND, S.CAUSE, n, S.NEIG);
  }
  C.SOLVER = solver.counts();
}

}  // namespace kavir
