#include "optimize/inopt.h"

#include <algorithm>
#include <cmath>
#include <memory>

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

// Everything one pass works on after the matrix is loaded.
struct Pass {
  const TargetVec& TARGET;
  const BodyVec &NODEX, &NODEY, &NODEZ;
  ColVec& PASSPROP;
  const BodyVec &PASSOFFX, &PASSOFFY, &PASSOFFZ;
  double& EPS;
  double EPS0;
  double& PROGRESS;
  double DSTEP;
  TargetVec& PASSACH;
  BoundVec &BL, &BU;
  double MINMASS;
  int NMASS, NEIG, NSTEP, KIND;
  int& STATUS;
  CommonArea& C;
  LpSolver& solver;
  Console& console;

  int neig() const { return KIND == 0 ? 0 : NEIG; }
  void limits(double eps) {
    int n_rows = 0;
    LIMITS(BL, BU, TARGET, eps, MINMASS, NMASS, n_rows, NEIG, KIND, C);
  }
  // The pass result from a solution and its row activities.
  void take(const ColVec& x, const RowVec& act) {
    for (int q = 1; q <= 4 * NMASS; ++q) PASSPROP(q) = x(q);
    achieved_values(x, act, NODEX, NODEY, NODEZ, PASSOFFX, PASSOFFY, PASSOFFZ, NMASS, neig(), KIND,
                    PASSACH);
  }
  // The first eps has no feasible point: the point of least infeasibility
  // at EPS0 is the result, to be reviewed (BL/BU hold the bounds at EPS0).
  void least_infeasible() {
    C.RETCODE = kRetcodeReview;
    progress_step(PROGRESS, DSTEP, console);
    ColVec x;
    RowVec act;
    if (!solver.least_infeasible(BL, BU, x, act)) {
      STATUS = 10;
      return;
    }
    take(x, act);
  }
  // The pass result from a solve at eps (the last accepted one) that starts
  // where the pass's first solve ended (restart()), so that the bodies do
  // not depend on the path by which the bisection came there (with
  // variation passes they feed the next pass); BL/BU are left at
  // last_tried, as a bisection by solves leaves them for the variation step.
  // False when the solve fails.
  bool bodies_at(double eps, double last_tried) {
    limits(eps);
    solver.restart();
    ColVec x;
    RowVec act;
    const bool ok = solver.solve(BL, BU, x, act) == LpOutcome::kOptimal;
    if (ok) take(x, act);
    if (last_tried != eps) limits(last_tried);
    return ok;
  }
  double next_eps(double epsLo, double epsHi) const {
    const double mid = 0.5 * (epsLo + epsHi);
    return mid + (epsHi - mid) * C.SAMPLE;
  }
};

// The first eps, EPS0, whichever way the bisection is decided: a real
// solve, whose basis the eps* problem and the solve for the bodies start
// from. True when the pass ends with it: no feasible point (the least
// infeasible one is the result), a failed solve (STATUS 10), or an accepted
// solve while the results are under review. show: the progress display
// advances for it (not when the pass starts over by solves).
bool first_eps(Pass& p, bool show) {
  p.EPS = p.EPS0;
  p.limits(p.EPS);
  ColVec x;
  RowVec act;
  const LpOutcome outcome = p.solver.solve(p.BL, p.BU, x, act);
  if (outcome != LpOutcome::kOptimal) {
    if (outcome == LpOutcome::kInfeasible)
      p.least_infeasible();
    else
      p.STATUS = 10;
    return true;
  }
  p.take(x, act);
  if (p.C.RETCODE == kRetcodeReview) return true;
  if (show) progress_step(p.PROGRESS, p.DSTEP, p.console);
  return false;
}

// The bisection with a solve at every eps tried after the first (accepted)
// one. The solver keeps its basis from one solve to the next, so each solve
// starts where the previous one ended.
void bisect_by_solves(Pass& p) {
  double epsHi = p.EPS0, epsLo = 0.0;
  ColVec x;
  RowVec act;
  for (int k = 1; k <= p.NSTEP; ++k) {
    // The next eps, its bounds and the solve.
    p.EPS = p.next_eps(epsLo, epsHi);
    p.limits(p.EPS);
    if (p.solver.solve(p.BL, p.BU, x, act) == LpOutcome::kOptimal) {
      // Accepted.
      epsHi = p.EPS;
      p.take(x, act);
    } else {
      // Not accepted.
      epsLo = p.EPS;
    }
    // Progress.
    progress_step(p.PROGRESS, p.DSTEP, p.console);
  }
  // The bodies from the solve at the last accepted eps that starts where the
  // first solve ended; should it fail, those of the last accepted solve stay.
  p.bodies_at(epsHi, p.EPS);
}

// What the bisection decided by eps* knows about eps*: its value, or only
// that it is at most floor, the smallest eps the bisection can try, where a
// solve from the first solve's basis had a feasible point (x, act).
struct Star {
  double value = 0.0;
  bool known = true;
  double floor = 0.0;
  ColVec x;
  RowVec act;
};

// The bisection decided by eps* after the first (accepted) eps: a tried eps
// is feasible exactly when it is at least eps*, so no solve is needed except
// within the tie zone, where the solver's tolerances may decide either way
// and a real solve decides as in the bisection by solves. When eps* is only
// known to be at most the floor, the zone reaches from the floor up by the
// tie width. Then the bodies at the last accepted eps from the solve that
// starts where the first one ended, as the bisection by solves has them.
// False (EPS and PROGRESS as on entry) when that solve fails: the caller
// then bisects by solves.
bool bisect_by_eps_star(Pass& p, const Star& star, const OptimizeOptions& options) {
  const double progress0 = p.PROGRESS;
  double epsHi = p.EPS0, epsLo = 0.0;
  ColVec x;
  RowVec act;
  const double centre = star.known ? star.value : star.floor;
  const double tie = options.tie_relative * centre + options.tie_absolute;
  int k = 1;
  for (; k <= p.NSTEP; ++k) {
    p.EPS = p.next_eps(epsLo, epsHi);
    bool feasible = p.EPS >= centre;
    const bool in_zone =
        star.known ? std::abs(p.EPS - centre) <= tie : p.EPS != star.floor && p.EPS <= centre + tie;
    if (in_zone) {
      p.limits(p.EPS);
      feasible = p.solver.solve(p.BL, p.BU, x, act) == LpOutcome::kOptimal;
    }
    if (feasible)
      epsHi = p.EPS;
    else
      epsLo = p.EPS;
    p.PROGRESS = std::min(1.0, p.PROGRESS + p.DSTEP);
  }
  if (!star.known && epsHi == star.floor) {
    // The floor's solve is the one the bodies come from.
    p.take(star.x, star.act);
    if (p.EPS != epsHi) p.limits(p.EPS);
  } else if (!p.bodies_at(epsHi, p.EPS)) {
    p.PROGRESS = progress0;
    p.EPS = p.EPS0;
    p.limits(p.EPS);
    return false;
  }
  // The progress display once per eps tried, now that the pass stands.
  double shown = progress0;
  for (int step = 1; step < k; ++step) progress_step(shown, p.DSTEP, p.console);
  return true;
}

}  // namespace

void INOPT(LpMatrix& AMAT, const TargetVec& TARGET, const BodyVec& NODEX, const BodyVec& NODEY,
           const BodyVec& NODEZ, const EigMat& EIGVEC, ColVec& PASSPROP, const BodyVec& PASSOFFX,
           const BodyVec& PASSOFFY, const BodyVec& PASSOFFZ, double& EPS, double EPS0,
           double& PROGRESS, double DSTEP, TargetVec& PASSACH, BoundVec& BL, BoundVec& BU,
           double MINMASS, const ColVec& WEIGHT, int NMASS, int NEIG, int NSTEP, int KIND,
           int PASSNO, int& STATUS, CommonArea& C, LpSolver& solver, Console& console,
           const OptimizeOptions& options, double* EPSSTAR) {
  EPS = EPS0;
  STATUS = 0;
  if (EPSSTAR != nullptr) *EPSSTAR = -1.0;
  // Cost vector and matrix, once per pass.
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

  Pass p{TARGET, NODEX, NODEY,    NODEZ, PASSPROP, PASSOFFX, PASSOFFY, PASSOFFZ,
         EPS,    EPS0,  PROGRESS, DSTEP, PASSACH,  BL,       BU,       MINMASS,
         NMASS,  NEIG,  NSTEP,    KIND,  STATUS,   C,        solver,   console};
  const bool by_star =
      options.bisection == OptimizeOptions::Bisection::kEpsStar && C.RETCODE != kRetcodeReview;
  if (first_eps(p, true)) {
    // eps* above EPS0, for the report, when the first eps had no feasible
    // point. (While RETCODE is 5 a pass ends after its first accepted
    // solve, and eps* is not asked for.)
    if (by_star && STATUS == 0 && C.RETCODE == kRetcodeReview && EPSSTAR != nullptr) {
      auto bounds = std::make_unique<EpsBounds>();  // 37 kB
      int rows = 0;
      eps_limits(*bounds, TARGET, MINMASS, NMASS, rows, NEIG, KIND, C);
      double star = 0.0;
      if (solver.min_eps(*bounds, -1.0, 0.0, star) == LpOutcome::kOptimal) *EPSSTAR = star;
    }
    return;
  }
  if (by_star) {
    // EPS0 was feasible, so eps* is at most EPS0. Below the smallest eps the
    // bisection can try (every step downwards) eps* decides nothing. A solve
    // there from the first solve's basis, as the bisection by solves makes
    // its solve for the bodies: with a feasible point eps* is not needed
    // (nor known), and when the bisection ends there that solve gives the
    // bodies; without one eps* lies above it and is looked for from there.
    auto star = std::make_unique<Star>();
    star->floor = EPS0;
    for (int k = 1; k <= NSTEP; ++k) star->floor = p.next_eps(0.0, star->floor);
    p.limits(star->floor);
    solver.restart();
    bool found = false;
    if (solver.solve(BL, BU, star->x, star->act) == LpOutcome::kOptimal) {
      star->known = false;
      found = true;
    } else {
      auto bounds = std::make_unique<EpsBounds>();  // 37 kB
      int rows = 0;
      eps_limits(*bounds, TARGET, MINMASS, NMASS, rows, NEIG, KIND, C);
      found = solver.min_eps(*bounds, EPS0, star->floor, star->value) == LpOutcome::kOptimal;
      if (found && EPSSTAR != nullptr) *EPSSTAR = star->value;
    }
    if (found) {
      if (bisect_by_eps_star(p, *star, options)) return;
      // The solve for the bodies failed: the pass again by solves, from the
      // basis the first solve ended with.
      solver.restart();
      if (first_eps(p, false)) return;
    } else {
      solver.restart();
    }
  }
  bisect_by_solves(p);
}

}  // namespace kavir
