#include "optimize/glpk_solver.h"

#include <glpk.h>

#include <algorithm>
#include <cmath>

#include "optimize/eps_search.h"
#include "optimize/glpk_core.h"
#include "optimize/glpk_guard.h"
#include "optimize/glpk_util.h"
#include "optimize/lp_scaling.h"

// The settings in GlpkOptions and below are the fastest of those measured
// on generated jobs; the measurements are in docs/measurements.md ("The LP
// adapter").

namespace kavir {

namespace {

// A stored basis costs a new factorization (about 1 ms at 515 rows) where
// the previous solve's basis has a valid one, so it serves only a solve that
// needed at least this many iterations from the previous solve's basis.
constexpr long kStoredBasisIterations = 30;

// Scale factors for GLPK from column reference values ref(1..n).
void set_scaling(GlpkCore& core, const std::vector<double>& ref) {
  core.scale_ref = ref;
  const std::vector<double> row =
      row_factors(core.n, core.col_start, core.row_index, core.value, core.folding, ref);
  for (int r = 1; r <= core.rows; ++r) glp_set_rii(core.lp, r, at(row, r));
  for (int q = 1; q <= core.n; ++q) glp_set_sjj(core.lp, q, at(ref, q));
  // The cost vector to unit scale as well: GLPK's reduced costs are then of
  // order 1 against its dual tolerance. A constant factor leaves the optimum
  // where it is.
  double largest = 0.0;
  for (int q = 1; q <= core.n; ++q) largest = std::max(largest, std::abs(core.c(q) * at(ref, q)));
  // No largest term (all costs 0) or one so small that 1/largest overflows: factor 1.
  const double k = largest > 0.0 && std::isfinite(1.0 / largest) ? 1.0 / largest : 1.0;
  for (int q = 1; q <= core.n; ++q) glp_set_obj_coef(core.lp, q, core.c(q) * k);
}

void scale_from_bounds(GlpkCore& core) {
  std::vector<double> ref = one_based(core.n, 1.0);
  for (int q = 1; q <= core.n; ++q)
    at(ref, q) = bound_reference(at(core.col_lo, q), at(core.col_hi, q));
  set_scaling(core, ref);
}

void scale_from_solution(GlpkCore& core, const ColVec& x) {
  std::vector<double> ref = one_based(core.n, 1.0);
  for (int q = 1; q <= core.n; ++q)
    at(ref, q) = solution_reference(x(q), at(core.col_lo, q), at(core.col_hi, q));
  set_scaling(core, ref);
}

// Keeps the basis of the last solve for a later solve at the same bounds.
// warm_iterations < 0: the solve started from a stored basis.
void store_basis(GlpkCore& core, const BoundVec& BL, const BoundVec& BU, long warm_iterations,
                 bool restarted) {
  std::vector<int> row_stat, col_stat;
  read_basis(core.lp, core.rows, core.n, row_stat, col_stat);
  const int count = core.n + core.nclin;
  keep_basis(core.bases, count, BL, BU, row_stat, col_stat, warm_iterations);
  if (restarted) keep_basis(core.restart_bases, count, BL, BU, row_stat, col_stat, -1);
}

// True when a stored basis was set; core.row_stat/col_stat then hold the
// basis it replaced.
bool start_from_stored_basis(GlpkCore& core, const BoundVec& BL, const BoundVec& BU) {
  const StoredBasis* b = find_basis(core.bases, core.n + core.nclin, BL, BU);
  if (b == nullptr || b->warm_iterations < kStoredBasisIterations) return false;
  // The current basis, to go back to if the stored one does not work for
  // this pass's matrix. Checking it with glp_factorize first costs more than
  // a whole warm-started solve (up to 1.5 ms against 0.2 ms), and a singular
  // stored basis is rare: the simplex run finds out.
  read_basis(core.lp, core.rows, core.n, core.row_stat, core.col_stat);
  write_basis(core.lp, core.rows, core.n, b->row_stat, b->col_stat);
  return true;
}

// Unusable input: a NaN bound fails the solve (failure set); false with
// crossed set when some lower bound lies above its upper one.
bool usable_bounds(GlpkCore& core, const BoundVec& BL, const BoundVec& BU, bool& crossed) {
  crossed = false;
  const int n = core.n;
  for (int k = 1; k <= n + core.nclin; ++k) {
    if (!usable_pair(BL(k), BU(k))) {
      core.failure = k <= n ? "variable " + std::to_string(k) + " has a bound that is not a number"
                            : "row " + std::to_string(k - n) + " has a bound that is not a number";
      return false;
    }
    if (BL(k) > BU(k)) crossed = true;
  }
  return true;
}

constexpr const char* kNotLoaded =
    "the LP could not be loaded (a coefficient that is not a finite number)";

}  // namespace

GlpkSolver::GlpkSolver(GlpkOptions options) : core_(std::make_unique<GlpkCore>()) {
  core_->options = options;
  track(core_.get());
  quiet_glpk();
  core_->col_start.reserve(kMaxLpCols + 2);
  core_->row_index.reserve(static_cast<size_t>(kMaxLpRows) * kMaxLpCols + 1);
  core_->value.reserve(static_cast<size_t>(kMaxLpRows) * kMaxLpCols + 1);
}

GlpkSolver::~GlpkSolver() {
  if (core_->lp != nullptr) glp_delete_prob(core_->lp);
  if (core_->eps_lp != nullptr) glp_delete_prob(core_->eps_lp);
  untrack(core_.get());
}

SolverCounts GlpkSolver::counts() const {
  return core_->stats;
}
std::string GlpkSolver::failure() const {
  return core_->failure;
}
const GlpkStats& GlpkSolver::stats() const {
  return core_->stats;
}

void GlpkSolver::load(int n, int nclin, const LpMatrix& A, const ColVec& c) {
  GlpkCore& core = *core_;
  core.warm.unusable();
  core.scale_ref.clear();
  if (n < 1 || n > kMaxLpCols || nclin < 0 || nclin > kMaxLpRows) return;
  // The nonzeros by columns; entry 0 of the index arrays is unused (GLPK
  // reads ind[1..len]).
  core.col_start.assign(1, 0);
  core.row_index.assign(1, 0);
  core.value.assign(1, 0.0);
  for (int q = 1; q <= n; ++q) {
    core.col_start.push_back(static_cast<int>(core.row_index.size()));
    if (!std::isfinite(c(q))) return;
    core.c(q) = c(q);
    for (int r = 1; r <= nclin; ++r) {
      const double a = A(r, q);
      if (!std::isfinite(a)) return;
      if (a != 0.0) {
        core.row_index.push_back(r);
        core.value.push_back(a);
      }
    }
  }
  core.col_start.push_back(static_cast<int>(core.row_index.size()));

  core.folding = fold_rows(n, nclin, core.col_start, core.row_index, core.value);
  const int rows = core.folding.kept;

  quiet_glpk();
  // With keep_basis and the same size as the previous pass: replace the
  // coefficients and keep the basis statuses, so that the first solve of the
  // pass starts from the last basis of the previous one. Otherwise a new
  // problem whose first solve starts from the standard basis.
  const bool keep =
      core.options.keep_basis && core.lp != nullptr && n == core.n && rows == core.rows;
  if (n != core.n || rows != core.rows) {
    core.bases.entries.clear();
    core.restart_bases.entries.clear();
  }
  if (core.lp == nullptr) core.lp = glp_create_prob();
  if (!keep) {
    glp_erase_prob(core.lp);
    glp_set_obj_dir(core.lp, GLP_MIN);
    if (rows > 0) glp_add_rows(core.lp, rows);
    glp_add_cols(core.lp, n);
  }
  core.n = n;
  core.nclin = nclin;
  core.rows = rows;
  // Each column with the rows GLPK sees, in their reduced numbering.
  std::vector<int> ind(1, 0);
  std::vector<double> val(1, 0.0);
  for (int q = 1; q <= n; ++q) {
    ind.resize(1);
    val.resize(1);
    for (int k = at(core.col_start, q); k < at(core.col_start, q + 1); ++k) {
      const int kept = at(core.folding.kept_row, at(core.row_index, k));
      if (kept == 0) continue;
      ind.push_back(kept);
      val.push_back(at(core.value, k));
    }
    glp_set_mat_col(core.lp, q, static_cast<int>(ind.size()) - 1, ind.data(), val.data());
    glp_set_obj_coef(core.lp, q, c(q));
  }
  switch (core.options.scaling) {
    case GlpkOptions::Scaling::kUnit:
      break;  // the scale depends on the column bounds, which the first solve sets
    case GlpkOptions::Scaling::kGlpk:
      glp_scale_prob(core.lp, GLP_SF_AUTO);
      break;
    case GlpkOptions::Scaling::kNone:
      glp_unscale_prob(core.lp);
      break;
  }
  core.warm.loaded(core.options.scaling == GlpkOptions::Scaling::kUnit);
}

LpOutcome GlpkSolver::solve(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) {
  GlpkCore& core = *core_;
  GlpkStats& stats = core.stats;
  ++stats.solves;
  core.failure.clear();
  if (!core.warm.usable()) {
    core.failure = kNotLoaded;
    ++stats.failures;
    return LpOutcome::kFailure;
  }
  // Check the bounds before GLPK sees them: a NaN is unusable input; a lower
  // bound above its upper one is a problem without a feasible point, which
  // GLPK would reject as input instead.
  bool crossed = false;
  if (!usable_bounds(core, BL, BU, crossed)) {
    ++stats.failures;
    return LpOutcome::kFailure;
  }
  // Crossed bounds, or rows left out of GLPK's problem that cannot be met:
  // no feasible point.
  if (crossed || !set_bounds(core, BL, BU)) {
    ++stats.infeasible;
    return LpOutcome::kInfeasible;
  }
  bool first = false;
  const WarmStart::Start start = core.warm.take(first);
  const bool restarted = start == WarmStart::Start::kFirst;
  const bool fresh = restarted || start == WarmStart::Start::kStandard;
  // A restarted solve at bounds where a restarted solve of an earlier pass
  // ended starts from that one's basis: the passes of a stage solve at the
  // same eps with a matrix changed only a little, and the first solve's
  // basis is hundreds of iterations away from a narrow band. Only restarted
  // solves are kept for this, so the start does not depend on how the
  // bisection reached its eps.
  const StoredBasis* restart_basis =
      restarted && core.options.pass_bases
          ? find_basis(core.restart_bases, core.n + core.nclin, BL, BU)
          : nullptr;
  if (restarted) {
    // The basis and the scale the pass's first solve ended with (or the
    // stored one above). Through the standard basis, so that GLPK
    // factorizes the basis anew and the run does not depend on the solves
    // made since.
    glp_std_basis(core.lp);
    if (!core.warm.first_ref.empty()) set_scaling(core, core.warm.first_ref);
    if (restart_basis != nullptr)
      write_basis(core.lp, core.rows, core.n, restart_basis->row_stat, restart_basis->col_stat);
    else
      write_basis(core.lp, core.rows, core.n, core.warm.first_row_stat, core.warm.first_col_stat);
  } else if (start != WarmStart::Start::kPrevious) {
    scale_from_bounds(core);
    if (start == WarmStart::Start::kStandard) glp_std_basis(core.lp);
  }

  const long iterations_before = stats.iterations;
  const bool stored = !fresh && core.options.pass_bases && start_from_stored_basis(core, BL, BU);
  Run run = run_simplex(core, core.lp, Tolerance::kNormal);
  if (stored && run == Run::kOther && core.warm.usable()) {
    // The stored basis is of no use here: solve again from the basis the
    // previous solve ended with.
    write_basis(core.lp, core.rows, core.n, core.row_stat, core.col_stat);
    run = run_simplex(core, core.lp, Tolerance::kNormal);
  }
  if (restart_basis != nullptr && run == Run::kOther && core.warm.usable()) {
    // Nor the earlier pass's: from the first solve's basis, as without it.
    glp_std_basis(core.lp);
    write_basis(core.lp, core.rows, core.n, core.warm.first_row_stat, core.warm.first_col_stat);
    run = run_simplex(core, core.lp, Tolerance::kNormal);
  }
  if (core.options.pass_bases && (run == Run::kOptimal || run == Run::kInfeasible))
    store_basis(core, BL, BU, stored ? -1 : stats.iterations - iterations_before, restarted);

  Rung rung = Rung::kFirst;
  const LpOutcome out = solve_with_rescue(
      core, core.lp, run, [&](Run r) { return accepted(core, r, BL, BU, x, act); },
      [&] { scale_from_solution(core, x); }, rung);
  if (out == LpOutcome::kOptimal && first) {
    std::vector<int> row_stat, col_stat;
    read_basis(core.lp, core.rows, core.n, row_stat, col_stat);
    core.warm.first_ended(std::move(row_stat), std::move(col_stat), core.scale_ref);
  }
  return out;
}

void GlpkSolver::restart() {
  core_->warm.restart();
}

bool GlpkSolver::least_infeasible(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) {
  return least_infeasible_point(*core_, BL, BU, x, act);
}

LpOutcome GlpkSolver::min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                              double& eps_star) {
  GlpkCore& core = *core_;
  GlpkStats& stats = core.stats;
  ++stats.solves;
  core.failure.clear();
  eps_star = 0.0;
  stats.eps_path = EpsPath::kNone;
  stats.eps_steps = 0;
  stats.eps_warm_feasible = false;
  if (!core.warm.usable()) {
    core.failure = kNotLoaded;
    ++stats.failures;
    return LpOutcome::kFailure;
  }
  if (eps_feasible == 0.0) {  // feasible at 0
    stats.eps_path = EpsPath::kZero;
    return LpOutcome::kOptimal;
  }
  // By solves of the loaded LP from the first solve's basis when there is
  // one (eps_steps.cpp).
  if (eps_feasible > 0.0 && core.warm.first_optimal() && core.options.eps_steps) {
    const LpOutcome out = eps_by_steps(core, B, std::max(0.0, eps_floor), eps_feasible, eps_star);
    if (out == LpOutcome::kOptimal) return out;
    if (!core.warm.usable()) {  // an internal GLPK error freed every problem
      ++stats.failures;
      return LpOutcome::kFailure;
    }
    core.failure.clear();
  }
  return eps_by_lp(core, B, eps_feasible, eps_star);
}

}  // namespace kavir
