#include "optimize/inopt.h"

#include <algorithm>
#include <cmath>

#include "optimize/koma.h"
#include "optimize/limits.h"

namespace kavir {

void cost_vector(int OBJFUN, const ColVec& WEIGHT, int NMASS, ColVec& c) {
  // Mass and moment entries of each objective as (a w + b / w): the factors
  // for the weight and for its inverse.
  struct Entry {
    double w, inv;
  };
  struct Objective {
    Entry mass, moment;
  };
  static const Objective table[8] = {
      {{1, 0}, {1, 0}},     // 0 minimise masses and moments
      {{0, -1}, {0, -1}},   // 1 maximise masses and moments
      {{1, 0}, {0, -100}},  // 2 minimise masses, maximise moments
      {{0, -1}, {100, 0}},  // 3 maximise masses, minimise moments
      {{1, 0}, {0, 0}},     // 4 minimise masses
      {{0, -1}, {0, 0}},    // 5 maximise masses
      {{0, 0}, {0, -100}},  // 6 maximise moments
      {{0, 0}, {100, 0}},   // 7 minimise moments
  };
  const Objective& o = table[OBJFUN >= 0 && OBJFUN <= 7 ? OBJFUN : 0];
  for (int q = 1; q <= 4 * NMASS; ++q) {
    const double w = std::isfinite(WEIGHT(q)) && WEIGHT(q) > 0.0 ? WEIGHT(q) : 1.0;
    const Entry& e = q % 4 == 1 ? o.mass : o.moment;
    c(q) = e.w * w + e.inv / w;
  }
}

void achieved_values(const ColVec& x, const RowVec& act, const BodyVec& NODEX, const BodyVec& NODEY,
                     const BodyVec& NODEZ, const BodyVec& PASSOFFX, const BodyVec& PASSOFFY,
                     const BodyVec& PASSOFFZ, int NMASS, int NEIG, int KIND, TargetVec& PASSACH) {
  const int n = NMASS;
  if (std::abs(KIND) != 1) {
    for (int k = 1; k <= 10; ++k) PASSACH(k) = act(k);
  } else {
    for (int k = 1; k <= 10; ++k) PASSACH(k) = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double m = x(4 * i - 3);
      const double px = NODEX(i) + PASSOFFX(i), py = NODEY(i) + PASSOFFY(i),
                   pz = NODEZ(i) + PASSOFFZ(i);
      PASSACH(1) += m;
      PASSACH(2) += m * px;
      PASSACH(3) += m * py;
      PASSACH(4) += m * pz;
      PASSACH(5) += m * (py * py + pz * pz) + x(4 * i - 2);
      PASSACH(6) += m * (pz * pz + px * px) + x(4 * i - 1);
      PASSACH(7) += m * (px * px + py * py) + x(4 * i);
      PASSACH(8) += -m * px * py;
      PASSACH(9) += -m * px * pz;
      PASSACH(10) += -m * py * pz;
    }
  }
  if (KIND != 0)
    for (int j = 1; j <= NEIG; ++j) PASSACH(10 + j) = act(modal_row(KIND, n, j));
}

namespace {

void progress_step(double& PROGRESS, double DSTEP, Console& console) {
  PROGRESS = std::min(1.0, PROGRESS + DSTEP);
  console.progress(PROGRESS);
}

}  // namespace

void INOPT(LpMatrix& AMAT, const TargetVec& TARGET, const BodyVec& NODEX, const BodyVec& NODEY,
           const BodyVec& NODEZ, const EigMat& EIGVEC, ColVec& PASSPROP, const BodyVec& PASSOFFX,
           const BodyVec& PASSOFFY, const BodyVec& PASSOFFZ, double& EPS, double EPS0,
           double& PROGRESS, double DSTEP, TargetVec& PASSACH, BoundVec& BL, BoundVec& BU,
           double MINMASS, const ColVec& WEIGHT, int NMASS, int NEIG, int NSTEP, int KIND,
           int PASSNO, int& STATUS, CommonArea& C, LpSolver& solver, Console& console) {
  // 1. Start of the bracket.
  EPS = EPS0;
  double epsHi = EPS0, epsLo = 0.0;
  STATUS = 0;
  int k = 0;
  // 2, 3. Cost vector and matrix, once per pass.
  const int N = 4 * NMASS;
  ColVec c;
  int status = 0;
  KOMA(AMAT, EIGVEC, NODEX, NODEY, NODEZ, PASSOFFX, PASSOFFY, PASSOFFZ, NMASS, NEIG, KIND, PASSNO,
       status, C);
  if (status < 0) {
    STATUS = status;
    return;
  }
  cost_vector(C.OBJFUN, WEIGHT, NMASS, c);
  const int nclin = lp_row_count(NMASS, KIND == 0 ? 0 : NEIG, KIND);
  solver.load(N, nclin, AMAT, c);
  const int neig = KIND == 0 ? 0 : NEIG;

  // The solution and the row activities of the last solve. The solver keeps
  // its basis from one solve to the next, in this pass and the next ones, so
  // each solve starts where the previous one ended.
  ColVec x;
  RowVec act;
  auto accept = [&]() {
    epsHi = EPS;
    for (int q = 1; q <= N; ++q) PASSPROP(q) = x(q);
    achieved_values(x, act, NODEX, NODEY, NODEZ, PASSOFFX, PASSOFFY, PASSOFFZ, NMASS, neig, KIND,
                    PASSACH);
  };

  for (;;) {
    // 4, 5. Bounds for this eps and the solve.
    int n_rows = 0;
    LIMITS(BL, BU, TARGET, EPS, MINMASS, NMASS, n_rows, NEIG, KIND, C);
    const LpOutcome outcome = solver.solve(BL, BU, x, act);
    if (outcome == LpOutcome::kOptimal) {
      // 6. Accepted.
      accept();
      if (C.RETCODE == kRetcodeReview) return;
    } else {
      // 7. Not accepted.
      epsLo = EPS;
      if (k == 0 && outcome == LpOutcome::kInfeasible) {
        // No feasible point at EPS0: the point of least infeasibility is the
        // result, to be reviewed.
        C.RETCODE = kRetcodeReview;
        progress_step(PROGRESS, DSTEP, console);
        if (!solver.least_infeasible(BL, BU, x, act)) {
          STATUS = 10;
          return;
        }
        accept();
        return;
      }
      if (k == 0) {
        STATUS = 10;
        return;
      }
    }
    // 8. Progress, then the next eps.
    progress_step(PROGRESS, DSTEP, console);
    if (k >= NSTEP) return;
    ++k;
    const double mid = 0.5 * (epsLo + epsHi);
    EPS = mid + (epsHi - mid) * C.SAMPLE;
  }
}

}  // namespace kavir
