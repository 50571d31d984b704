// The LP solver on GLPK's simplex method.
//
// One GLPK problem object lives as long as the adapter. load() puts the
// matrix in once per pass, without the rows that only bound one column or
// bound nothing (lp_fold.h): those become column bounds, which makes the
// basis smaller, and their activities are computed here like all others.
// The first solve after a load brings the problem to unit scale from its
// own magnitudes (lp_scaling.h), so that GLPK's tolerances mean the same in
// every unit system. Every solve sets the bounds and runs the dual simplex
// from the basis the previous solve ended with, since only bounds change
// between the solves of a pass and the old basis stays dual feasible.
//
// An optimal answer is checked against the bounds in the problem's own
// units before it counts (lp_check.h). One that fails goes through the
// rescue chain: solved again from the current basis, scaled by the failed
// answer's own values and with tightened tolerances; then in exact
// arithmetic from the current basis, bounded in time (exact_rescue.h); only
// then it is a failure, and failure() names the bound that was missed. GLPK
// writes nothing to the terminal, and an internal GLPK error ends in a
// failed solve instead of an abort (glpk_guard.h).
#pragma once

#include <memory>
#include <string>

#include "optimize/exact_rescue.h"
#include "optimize/lp_solver.h"

namespace kavir {

struct GlpkCore;

struct GlpkOptions {
  // How the problem is scaled for the simplex method: to unit scale from its
  // own bounds and coefficients (lp_scaling.h), by GLPK's automatic scaling,
  // or not at all. Unit scale: the only one without a rescue on generated
  // jobs in four unit systems (docs/measurements.md, "The LP adapter").
  enum class Scaling { kUnit, kGlpk, kNone };
  Scaling scaling = Scaling::kUnit;
  // GLPK's primal and dual feasibility tolerances on the scaled problem, for
  // the normal solve and for the rescue.
  double tol_bnd = 1e-7, tol_dj = 1e-7;
  double rescue_tol = 1e-9;
  // The exact-arithmetic solve as the last step of the rescue chain.
  bool exact = true;
  int exact_time_limit_ms = kExactTimeLimitMs;
  int iteration_limit = 100000;
  // Long-step (bound-flipping) ratio test in the dual simplex.
  bool flip = false;
  // Textbook pricing instead of steepest edge.
  bool textbook_pricing = false;
  // Keep the basis of the previous pass for the first solve of the next.
  // Off by default: the next pass's matrix differs too much for the old
  // basis to be a good start (docs/measurements.md).
  bool keep_basis = false;
  // Start a solve whose bounds equal those of a solve of an earlier pass
  // from the basis that solve ended with (basis_store.h).
  bool pass_bases = true;
  // eps* first by solves of the loaded LP (eps_steps.cpp) when the
  // pass's first solve was optimal; off: by the problem over (x, eps) alone.
  bool eps_steps = true;
};

// How min_eps found its last answer.
enum class EpsPath {
  kNone,       // no answer
  kZero,       // feasible at eps 0, nothing to search
  kStepSolve,  // a solve of the step search had a feasible point
  kStepProof,  // the proofs of infeasibility ran out at eps_feasible itself
  kLpWarm,     // the problem over (x, eps) from the first solve's vertex
  kLpCold,     // ... from the standard basis
  kLpRescue,   // ... rescaled, with tightened tolerances
  kLpExact,    // ... in exact arithmetic
};

struct GlpkStats : SolverCounts {
  long infeasible = 0;
  long elastic = 0;           // least-infeasible solves
  double exact_ms = 0.0;      // time spent in exact solves
  double exact_max_ms = 0.0;  // the longest of them
  long exact_iterations = 0;
  // The last min_eps: its path, the solves of its step search, and whether
  // its warm start was a feasible vertex as intended.
  EpsPath eps_path = EpsPath::kNone;
  int eps_steps = 0;
  bool eps_warm_feasible = false;
};

class GlpkSolver : public LpSolver {
 public:
  explicit GlpkSolver(GlpkOptions options = {});
  ~GlpkSolver() override;
  GlpkSolver(const GlpkSolver&) = delete;
  GlpkSolver& operator=(const GlpkSolver&) = delete;

  void load(int n, int nclin, const LpMatrix& A, const ColVec& c) override;
  LpOutcome solve(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) override;
  bool least_infeasible(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) override;
  // By solves of the loaded LP when the pass's first solve was optimal,
  // else (or when those do not settle) on a problem of its own (eps_search.h),
  // unit-scaled and checked like every solve, with the same rescue chain.
  // With eps_feasible >= 0 that problem starts from the basis of the pass's
  // first solve when that solve was optimal (at eps_feasible), by the primal
  // simplex; else, or when that start fails, from the standard basis.
  LpOutcome min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                    double& eps_star) override;
  // The basis and the scale the pass's first solve ended with, when it was
  // optimal; else the standard basis and the unit scale from the next
  // solve's bounds. No stored basis for that solve either way.
  void restart() override;

  SolverCounts counts() const override;
  std::string failure() const override;
  const GlpkStats& stats() const;

 private:
  std::unique_ptr<GlpkCore> core_;  // glpk_core.h
};

}  // namespace kavir
