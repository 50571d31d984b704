// The LP solver on GLPK's simplex method.
//
// One GLPK problem object lives as long as the adapter. load() puts the
// matrix in once per pass, without the rows that only bound one column or
// bound nothing (lp_fold.h): those become column bounds, which makes the
// basis smaller, and their activities are computed here like all others; every solve() sets the
// bounds and runs the dual simplex from the basis the previous solve ended with, since only bounds
// change between the solves of a pass and the old basis stays dual feasible.
//
// An optimal answer is checked against the bounds before it counts (see
// lp_check.h); one that fails, and any numerical breakdown, is solved again
// from scratch with the primal simplex on the scaled problem, and counts as a
// failure if it still does not hold. GLPK writes nothing to the terminal, and
// an internal GLPK error ends in a failed solve instead of an abort.
#pragma once

#include <vector>

#include "optimize/basis_store.h"
#include "optimize/lp_fold.h"
#include "optimize/lp_solver.h"

struct glp_prob;

namespace kavir {

struct GlpkOptions {
  // Scale the problem (GLPK's automatic scaling) for the warm-started dual
  // simplex. On by default: measured on generated jobs, see glpk_solver.cpp.
  bool scale = true;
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
};

struct GlpkStats {
  long solves = 0;
  long iterations = 0;  // simplex iterations over all solves
  long rescues = 0;     // solves repeated from scratch
  long infeasible = 0;
  long failures = 0;
  long elastic = 0;  // least-infeasible solves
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

  const GlpkStats& stats() const { return stats_; }

 private:
  enum class Run { kOptimal, kInfeasible, kOther };
  Run run_simplex(bool from_scratch);
  // False when a row left out of GLPK's problem cannot be met.
  bool set_bounds(const BoundVec& BL, const BoundVec& BU);
  void take_solution(ColVec& x, RowVec& act) const;
  void activities(const ColVec& x, RowVec& act) const;
  void lost_problem();
  // True when a stored basis was set; row_stat_/col_stat_ then hold the
  // basis it replaced.
  bool start_from_stored_basis(const BoundVec& BL, const BoundVec& BU);
  void set_basis(const std::vector<int>& row_stat, const std::vector<int>& col_stat);
  // warm_iterations < 0: the solve started from a stored basis.
  void store_basis(const BoundVec& BL, const BoundVec& BU, long warm_iterations);

  GlpkOptions options_;
  GlpkStats stats_;
  glp_prob* lp_ = nullptr;
  int n_ = 0, nclin_ = 0;
  int glpk_rows_ = 0;  // rows handed to GLPK (see lp_fold.h)
  bool usable_ = false;
  // The matrix by columns, nonzeros only: 1-based GLPK index arrays (entry 0
  // unused) and per-column starts into them.
  std::vector<int> col_start_, row_index_;
  std::vector<double> value_;
  RowFolding folding_;
  BasisStore bases_;
  std::vector<int> row_stat_, col_stat_;                // basis before a stored one
  std::vector<int> stored_row_stat_, stored_col_stat_;  // basis being stored
  std::vector<double> col_lo_, col_hi_;                 // column bounds with the folded rows
  mutable RowVec rowscale_;                             // sum of |A(r,q) x(q)| of the last solution
};

}  // namespace kavir
