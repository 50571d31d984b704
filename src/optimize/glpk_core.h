// The state of the GLPK adapter and the runs every one of its paths shares:
// the simplex and exact runs with their counts, the bound check of an
// answer, and the rescue chain. The adapter (glpk_solver.h) and both eps*
// searches (eps_search.h) work on it.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "optimize/basis_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/lp_fold.h"

struct glp_prob;

namespace kavir {

// Where the next solve of the loaded problem starts, and what is known of
// the pass's first solve. Every change of either is one of the functions
// below.
struct WarmStart {
  enum class Pass {
    kUnusable,         // nothing loaded, the load failed, or GLPK's problem is gone
    kFirstPending,     // loaded; the pass's first solve is still to come
    kFirstNotOptimal,  // the first solve ended without an accepted optimum
    kFirstOptimal,     // it ended optimal: its basis and scale are kept below
  };
  enum class Start {
    kPrevious,         // the basis and the scale the last solve ended with
    kScaleFromBounds,  // that basis, with the unit scale from the solve's bounds
    kStandard,         // the standard basis, with the unit scale from the solve's bounds
    kFirst,            // the basis and the scale of the pass's first solve
  };
  Pass pass = Pass::kUnusable;
  Start next = Start::kPrevious;
  std::vector<int> first_row_stat, first_col_stat;
  std::vector<double> first_ref;  // column reference values of its scale (empty: none set)

  bool usable() const { return pass != Pass::kUnusable; }
  bool first_optimal() const { return pass == Pass::kFirstOptimal; }

  // A load begins or GLPK's problem is gone: nothing to solve until a load
  // succeeds, and no first solve to go back to. A standard start asked for
  // stays asked for.
  void unusable() {
    pass = Pass::kUnusable;
    if (next == Start::kFirst) next = Start::kPrevious;
  }
  // A load succeeded; with the unit scale, the scale waits for the bounds of
  // the first solve.
  void loaded(bool unit_scale) {
    pass = Pass::kFirstPending;
    if (unit_scale && next != Start::kStandard) next = Start::kScaleFromBounds;
  }
  // restart(): back to the first solve's end, or else to the standard start.
  void restart() {
    if (usable()) next = first_optimal() ? Start::kFirst : Start::kStandard;
  }
  // A solve takes its start: the next one starts where this one ends.
  // first: this solve is the pass's first.
  Start take(bool& first) {
    first = pass == Pass::kFirstPending;
    if (first) pass = Pass::kFirstNotOptimal;
    const Start s = next;
    next = Start::kPrevious;
    return s;
  }
  // The pass's first solve ended optimal with this basis and scale.
  void first_ended(std::vector<int> row_stat, std::vector<int> col_stat, std::vector<double> ref) {
    pass = Pass::kFirstOptimal;
    first_row_stat = std::move(row_stat);
    first_col_stat = std::move(col_stat);
    first_ref = std::move(ref);
  }
};

struct GlpkCore {
  GlpkOptions options;
  GlpkStats stats;
  std::string failure;
  glp_prob* lp = nullptr;      // the problem of the solves
  glp_prob* eps_lp = nullptr;  // the problem over (x, eps), rebuilt by each min_eps
  WarmStart warm;

  // The loaded LP: n columns, nclin rows, rows of them handed to GLPK
  // (lp_fold.h); the matrix by columns, nonzeros only, as 1-based GLPK index
  // arrays (entry 0 unused) with per-column starts into them.
  int n = 0, nclin = 0, rows = 0;
  ColVec c;
  std::vector<int> col_start, row_index;
  std::vector<double> value;
  RowFolding folding;

  std::vector<double> col_lo, col_hi;  // column bounds of the last solve, folded rows in
  RowVec rowscale;                     // sum of |A(r,q) x(q)| of the last activities()
  std::vector<double> scale_ref;       // column reference values of the scale set last
  BasisStore bases;
  BasisStore restart_bases;             // bases of restarted solves (restart()) only
  std::vector<int> row_stat, col_stat;  // the basis a stored one replaced
};

// Every core alive: an internal GLPK error frees GLPK's environment, which
// ends the problem of every core, and each is told so.
void track(GlpkCore* core);
void untrack(GlpkCore* core);
void lost_problem();

enum class Run { kOptimal, kInfeasible, kOther };
enum class Tolerance { kNormal, kRescue };

// The dual (or primal) simplex on lp from its current basis, counted in
// core's stats; failure set when the run is kOther.
Run run_simplex(GlpkCore& core, glp_prob* lp, Tolerance tol, bool primal = false);
// The exact solve (exact_rescue.h) on lp, counted and timed.
Run run_exact(GlpkCore& core, glp_prob* lp);

// Sets the bounds of GLPK's problem (col_lo/col_hi with the folded rows).
// False when a row left out of GLPK's problem cannot be met.
bool set_bounds(GlpkCore& core, const BoundVec& BL, const BoundVec& BU);
// Row activities of x, and rowscale with them.
void activities(GlpkCore& core, const ColVec& x, RowVec& act);
// The answer of the last run on core.lp when it is optimal and meets every
// bound; else false with failure set.
bool accepted(GlpkCore& core, Run run, const BoundVec& BL, const BoundVec& BU, ColVec& x,
              RowVec& act);

// The run that gave the answer of solve_with_rescue.
enum class Rung { kFirst, kRescue, kExact };

// The answer of run, a run already made on lp, through the rescue chain:
// when accept(run) does not take it, solved again from the current basis
// after rescale() (only when the run was optimal: the problem scaled by the
// failed answer's own values) with tightened tolerances; then in exact
// arithmetic (when options.exact); then a failure. accept(run) takes the
// run's answer and says whether it meets every bound, with failure set when
// not. Counts rescues, exact solves, failures and infeasible answers; an
// internal GLPK error on the way is a failure.
LpOutcome solve_with_rescue(GlpkCore& core, glp_prob* lp, Run run,
                            const std::function<bool(Run)>& accept,
                            const std::function<void()>& rescale, Rung& rung);

// The point that minimises the sum of infeasibilities for BL/BU
// (LpSolver::least_infeasible), on a problem of its own (glpk_elastic.cpp).
bool least_infeasible_point(GlpkCore& core, const BoundVec& BL, const BoundVec& BU, ColVec& x,
                            RowVec& act);

}  // namespace kavir
