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

#include <string>
#include <vector>

#include "optimize/basis_store.h"
#include "optimize/exact_rescue.h"
#include "optimize/lp_fold.h"
#include "optimize/lp_solver.h"

struct glp_prob;

namespace kavir {

struct GlpkOptions {
  // How the problem is scaled for the simplex method: to unit scale from its
  // own bounds and coefficients (lp_scaling.h), by GLPK's automatic scaling,
  // or not at all. Measured on generated jobs, see glpk_solver.cpp.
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
  // Off by default: measured, a fresh start is faster (glpk_solver.cpp).
  bool keep_basis = false;
  // Start a solve whose bounds equal those of a solve of an earlier pass
  // from the basis that solve ended with (basis_store.h).
  bool pass_bases = true;
  // eps* first by solves of the loaded LP (glpk_eps_steps.cpp) when the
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
  // On a problem object of its own (glpk_eps_star.cpp), unit-scaled and
  // checked like every solve, with the same rescue chain.
  // With eps_feasible >= 0 it starts from the basis of the pass's first
  // solve when that solve was optimal (at eps_feasible), by the primal
  // simplex; else, or when that start fails, from the standard basis.
  LpOutcome min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                    double& eps_star) override;
  // The basis and the scale the pass's first solve ended with, when it was
  // optimal; else the standard basis and the unit scale from the next
  // solve's bounds. No stored basis for that solve either way.
  void restart() override;

  SolverCounts counts() const override { return stats_; }
  std::string failure() const override { return failure_; }
  const GlpkStats& stats() const { return stats_; }

 private:
  enum class Run { kOptimal, kInfeasible, kOther };
  enum class Tolerance { kNormal, kRescue };
  Run run_simplex(Tolerance tol);
  Run run_exact();
  // The same on another problem object (the one of min_eps).
  Run run_simplex_on(glp_prob* lp, Tolerance tol, bool primal = false);
  Run run_exact_on(glp_prob* lp);
  // The answer of the last run when it is optimal and meets every bound;
  // else false with failure_ set.
  bool accepted(Run run, const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act);
  // Scale factors for GLPK from column reference values ref(1..n).
  void set_scaling(const std::vector<double>& ref);
  void scale_from_bounds();
  void scale_from_solution(const ColVec& x);
  // False when a row left out of GLPK's problem cannot be met.
  bool set_bounds(const BoundVec& BL, const BoundVec& BU);
  void take_solution(ColVec& x, RowVec& act) const;
  void activities(const ColVec& x, RowVec& act) const;
  // After an internal GLPK error: frees GLPK's environment, which ends the
  // problem of every adapter alive (each forgets its own).
  void lost_problem();
  void forget_problem();
  // True when a stored basis was set; row_stat_/col_stat_ then hold the
  // basis it replaced.
  bool start_from_stored_basis(const BoundVec& BL, const BoundVec& BU);
  void set_basis(const std::vector<int>& row_stat, const std::vector<int>& col_stat);
  // warm_iterations < 0: the solve started from a stored basis.
  void store_basis(const BoundVec& BL, const BoundVec& BU, long warm_iterations);
  // Keeps the basis and the scale of the pass's first solve (restart(),
  // min_eps()).
  void keep_first();
  // eps* by solves of the loaded LP, each at the eps where the proof of
  // infeasibility of the one before runs out (glpk_eps_steps.cpp); eps_hi
  // has a feasible point. kFailure when the search does not settle.
  LpOutcome eps_by_steps(const EpsBounds& B, double eps_floor, double eps_hi, double& eps_star);
  // The largest eps up to eps_hi at which a tableau row of the current
  // basis still proves the bounds of B at that eps infeasible; eps when
  // none does at eps.
  double proof_bound(const EpsBounds& B, double eps, double eps_hi);
  // Bounds of GLPK's variables (kept rows, then columns) at eps.
  bool variable_bounds(const EpsBounds& B, double eps, std::vector<double>& lo,
                       std::vector<double>& hi);

  GlpkOptions options_;
  GlpkStats stats_;
  glp_prob* lp_ = nullptr;
  glp_prob* eps_lp_ = nullptr;  // the problem of min_eps, rebuilt by each call
  int n_ = 0, nclin_ = 0;
  int glpk_rows_ = 0;  // rows handed to GLPK (see lp_fold.h)
  bool usable_ = false;
  bool scale_pending_ = false;  // the next solve sets the scaling
  bool fresh_ = false;          // the next solve starts from the standard basis
  std::string failure_;
  ColVec c_;  // the cost vector as loaded
  // The matrix by columns, nonzeros only: 1-based GLPK index arrays (entry 0
  // unused) and per-column starts into them.
  std::vector<int> col_start_, row_index_;
  std::vector<double> value_;
  RowFolding folding_;
  BasisStore bases_;
  BasisStore restart_bases_;              // bases of restarted solves (restart()) only
  std::vector<int> row_stat_, col_stat_;  // basis before a stored one
  std::vector<int> stored_row_stat_, stored_col_stat_;  // basis being stored
  std::vector<double> col_lo_, col_hi_;                 // column bounds with the folded rows
  mutable RowVec rowscale_;                             // sum of |A(r,q) x(q)| of the last solution
  std::vector<double> scale_ref_;  // column reference values of the scale set last
  // The pass's first solve: whether it is still to come, whether it ended
  // optimal, and then its basis and scale.
  bool first_pending_ = false, first_known_ = false;
  bool restore_ = false;  // the next solve starts from the first solve's basis
  std::vector<int> first_row_stat_, first_col_stat_;
  std::vector<double> first_ref_;
};

}  // namespace kavir
