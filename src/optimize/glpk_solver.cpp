#include "optimize/glpk_solver.h"

#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "optimize/exact_rescue.h"
#include "optimize/glpk_guard.h"
#include "optimize/lp_check.h"
#include "optimize/lp_fold.h"
#include "optimize/lp_scaling.h"

namespace kavir {

// Solver settings, measured on a generated job of 50 bodies, 10 eigenvectors,
// KIND 2 (715 rows; masses near 25, own moments down to 1e-2, stiffness
// coefficients 1e-3 .. 1e-1, global moment rows with coefficients near 1e2):
//   the basis of the previous pass as the start of the next: the whole
//     stage (21 passes of 21 solves) needs 40 200 iterations with it and
//     21 800 from a fresh basis, as the matrix of the next pass differs too
//     much for the old basis to be a good start. Off.
//   long-step ratio test in the dual simplex: no gain (830 iterations for
//     the pass). Off.
//   textbook pricing instead of steepest edge: 1731 iterations and 45 ms
//     for the pass. Off.
//   rows with one coefficient folded into the column bounds (the 200
//     stiffness rows; GLPK then sees 515 rows): the pass needs 376
//     iterations and 14 ms instead of 534 and 19 ms, the stage 18 400
//     iterations instead of 21 800. Same eps on every job compared. Kept.
//   the basis of the solve at the same eps in the previous pass, where the
//     warm start from the previous solve took 30 iterations or more: the
//     stage needs 3 200 iterations instead of 18 400 and about 0.33 s
//     instead of 0.86 s (each such start costs a factorization, about 1 ms,
//     which is now most of the stage's time). Same eps on every job
//     compared. Kept.
// Scaling, measured with `optimize_results --units` (64 generated jobs: 16
// structures of 1 to 50 bodies, every KIND, NORM 0 and 1, own moments from
// 1e-3 to 1e2 times the default, each in SI, millimetre-tonne-second, a
// large (kg x 1e3, m x 10) and a small (kg x 1e-3, m x 0.1) system; 41 of
// the true lumped models fit):
//   unit scale from the bounds (lp_scaling.h): 0 jobs wrong, 0 rescues;
//   GLPK's automatic scaling: 0 jobs wrong, but 11 rescues (every job of
//     the small system needs one); before the rescue chain, 8 of the 48
//     jobs of the first twelve structures ended wrong in the small system,
//     2 of them with return code 100;
//   no scaling: 1 job wrong after 27 rescues and 11 exact solves of up to
//     45 s each.
// Speed, 50 bodies, 10 eigenvectors, KIND 2 (bench/optimize_bench), unit
// scale against GLPK's: one pass of 11 solves 14.4 ms (SI) and 14.5 ms
// (millimetre-tonne-second) against 13.0 and 14.0 ms; the stage with NVAR
// 20 and NSTEP 20 308 and 293 ms against 349 and 371 ms. Unit scale it is.

namespace {

// A stored basis costs a new factorization of the basis (about 1 ms at 515
// rows) where the basis of the previous solve has a valid one, so it is
// used only for a solve that needed at least this many iterations when
// started from the previous solve's basis. Measured on the stage of 21
// passes: 0 (always), 10, 20 and 30 give 894 to 3200 iterations and times
// within the noise of each other; 30 was a few per cent faster in repeated
// runs.
constexpr long kStoredBasisIterations = 30;

// GLPK's kind for ordered bounds (lo <= hi, no NaN); an infinite side is
// absent, so no infinity reaches GLPK.
int bound_kind(double lo, double hi) {
  const bool has_lo = std::isfinite(lo), has_hi = std::isfinite(hi);
  if (has_lo && has_hi) return lo == hi ? GLP_FX : GLP_DB;
  if (has_lo) return GLP_LO;
  if (has_hi) return GLP_UP;
  return GLP_FR;
}
double finite_or_zero(double v) {
  return std::isfinite(v) ? v : 0.0;
}

// Bounds that can be used at all: no NaN, no lower bound of +inf, no upper
// bound of -inf.
bool usable_pair(double lo, double hi) {
  return !std::isnan(lo) && !std::isnan(hi) && !(std::isinf(lo) && lo > 0) &&
         !(std::isinf(hi) && hi < 0);
}

void init_parm(glp_smcp& parm, int method, const GlpkOptions& options) {
  glp_init_smcp(&parm);
  parm.msg_lev = GLP_MSG_OFF;
  parm.meth = method;
  parm.presolve = GLP_OFF;
  parm.it_lim = options.iteration_limit;
  parm.tol_bnd = options.tol_bnd;
  parm.tol_dj = options.tol_dj;
  if (options.flip && method != GLP_PRIMAL) parm.r_test = GLP_RT_FLIP;
  if (options.textbook_pricing) parm.pricing = GLP_PT_STD;
}

}  // namespace

namespace {

// Every adapter alive in the process. GLPK has one environment per thread,
// and glp_free_env() frees every problem object in it; after an internal
// GLPK error in one adapter the others' problems are gone too, so each of
// them is told so (and loads its problem anew at its next pass) instead of
// holding a dangling pointer. The program has one thread.
std::vector<GlpkSolver*>& live_solvers() {
  static std::vector<GlpkSolver*> live;
  return live;
}

}  // namespace

GlpkSolver::GlpkSolver(GlpkOptions options) : options_(options) {
  live_solvers().push_back(this);
  quiet_glpk();
  col_start_.reserve(kMaxLpCols + 2);
  row_index_.reserve(static_cast<size_t>(kMaxLpRows) * kMaxLpCols + 1);
  value_.reserve(static_cast<size_t>(kMaxLpRows) * kMaxLpCols + 1);
}

GlpkSolver::~GlpkSolver() {
  if (lp_ != nullptr) glp_delete_prob(lp_);
  if (eps_lp_ != nullptr) glp_delete_prob(eps_lp_);
  auto& live = live_solvers();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void GlpkSolver::lost_problem() {
  // After an internal error GLPK's memory is in an unknown state: free the
  // whole environment, which frees the problem of every adapter alive.
  glp_free_env();
  for (GlpkSolver* s : live_solvers()) s->forget_problem();
  quiet_glpk();
}

void GlpkSolver::forget_problem() {
  lp_ = nullptr;
  eps_lp_ = nullptr;
  usable_ = false;
  n_ = nclin_ = glpk_rows_ = 0;
  bases_.entries.clear();
  restart_bases_.entries.clear();
  first_pending_ = first_known_ = restore_ = false;
}

void GlpkSolver::load(int n, int nclin, const LpMatrix& A, const ColVec& c) {
  usable_ = false;
  first_pending_ = true;
  first_known_ = restore_ = false;
  scale_ref_.clear();
  if (n < 1 || n > kMaxLpCols || nclin < 0 || nclin > kMaxLpRows) return;
  // The nonzeros by columns; entry 0 of the index arrays is unused (GLPK
  // reads ind[1..len]).
  col_start_.assign(1, 0);
  row_index_.assign(1, 0);
  value_.assign(1, 0.0);
  for (int q = 1; q <= n; ++q) {
    col_start_.push_back(static_cast<int>(row_index_.size()));
    if (!std::isfinite(c(q))) return;
    c_(q) = c(q);
    for (int r = 1; r <= nclin; ++r) {
      const double a = A(r, q);
      if (!std::isfinite(a)) return;
      if (a != 0.0) {
        row_index_.push_back(r);
        value_.push_back(a);
      }
    }
  }
  col_start_.push_back(static_cast<int>(row_index_.size()));

  folding_ = fold_rows(n, nclin, col_start_, row_index_, value_);

  quiet_glpk();
  // With keep_basis and the same size as the previous pass: replace the
  // coefficients and keep the basis statuses, so that the first solve of the
  // pass starts from the last basis of the previous one. Otherwise a new
  // problem whose first solve starts from the standard basis.
  const bool keep = options_.keep_basis && lp_ != nullptr && n == n_ && folding_.kept == glpk_rows_;
  if (n != n_ || folding_.kept != glpk_rows_) {
    bases_.entries.clear();
    restart_bases_.entries.clear();
  }
  if (lp_ == nullptr) lp_ = glp_create_prob();
  if (!keep) {
    glp_erase_prob(lp_);
    glp_set_obj_dir(lp_, GLP_MIN);
    if (folding_.kept > 0) glp_add_rows(lp_, folding_.kept);
    glp_add_cols(lp_, n);
  }
  n_ = n;
  nclin_ = nclin;
  glpk_rows_ = folding_.kept;
  // Each column with the rows GLPK sees, in their reduced numbering.
  std::vector<int> ind(1, 0);
  std::vector<double> val(1, 0.0);
  for (int q = 1; q <= n; ++q) {
    ind.resize(1);
    val.resize(1);
    for (int k = col_start_[static_cast<size_t>(q)]; k < col_start_[static_cast<size_t>(q) + 1];
         ++k) {
      const int kept = folding_.kept_row[static_cast<size_t>(row_index_[static_cast<size_t>(k)])];
      if (kept == 0) continue;
      ind.push_back(kept);
      val.push_back(value_[static_cast<size_t>(k)]);
    }
    glp_set_mat_col(lp_, q, static_cast<int>(ind.size()) - 1, ind.data(), val.data());
    glp_set_obj_coef(lp_, q, c(q));
  }
  switch (options_.scaling) {
    case GlpkOptions::Scaling::kUnit:
      // The scale depends on the column bounds, which the first solve sets.
      scale_pending_ = true;
      break;
    case GlpkOptions::Scaling::kGlpk:
      glp_scale_prob(lp_, GLP_SF_AUTO);
      break;
    case GlpkOptions::Scaling::kNone:
      glp_unscale_prob(lp_);
      break;
  }
  usable_ = true;
}

void GlpkSolver::set_scaling(const std::vector<double>& ref) {
  scale_ref_ = ref;
  const std::vector<double> row = row_factors(n_, col_start_, row_index_, value_, folding_, ref);
  for (int r = 1; r <= glpk_rows_; ++r) glp_set_rii(lp_, r, row[static_cast<size_t>(r)]);
  for (int q = 1; q <= n_; ++q) glp_set_sjj(lp_, q, ref[static_cast<size_t>(q)]);
  // The cost vector to unit scale as well: GLPK's reduced costs are then of
  // order 1 against its dual tolerance. A constant factor leaves the optimum
  // where it is.
  double largest = 0.0;
  for (int q = 1; q <= n_; ++q)
    largest = std::max(largest, std::abs(c_(q) * ref[static_cast<size_t>(q)]));
  const double k = largest > 0.0 && std::isfinite(1.0 / largest) ? 1.0 / largest : 1.0;
  for (int q = 1; q <= n_; ++q) glp_set_obj_coef(lp_, q, c_(q) * k);
}

void GlpkSolver::scale_from_bounds() {
  std::vector<double> ref(static_cast<size_t>(n_) + 1, 1.0);
  for (int q = 1; q <= n_; ++q)
    ref[static_cast<size_t>(q)] =
        bound_reference(col_lo_[static_cast<size_t>(q)], col_hi_[static_cast<size_t>(q)]);
  set_scaling(ref);
}

void GlpkSolver::scale_from_solution(const ColVec& x) {
  std::vector<double> ref(static_cast<size_t>(n_) + 1, 1.0);
  for (int q = 1; q <= n_; ++q)
    ref[static_cast<size_t>(q)] =
        solution_reference(x(q), col_lo_[static_cast<size_t>(q)], col_hi_[static_cast<size_t>(q)]);
  set_scaling(ref);
}

void GlpkSolver::activities(const ColVec& x, RowVec& act) const {
  for (int r = 1; r <= nclin_; ++r) {
    act(r) = 0.0;
    rowscale_(r) = 0.0;
  }
  for (int q = 1; q <= n_; ++q) {
    const double xq = x(q);
    if (xq == 0.0) continue;
    for (int k = col_start_[static_cast<size_t>(q)]; k < col_start_[static_cast<size_t>(q) + 1];
         ++k) {
      const double t = value_[static_cast<size_t>(k)] * xq;
      act(row_index_[static_cast<size_t>(k)]) += t;
      rowscale_(row_index_[static_cast<size_t>(k)]) += std::abs(t);
    }
  }
}

void GlpkSolver::take_solution(ColVec& x, RowVec& act) const {
  for (int q = 1; q <= n_; ++q) x(q) = glp_get_col_prim(lp_, q);
  activities(x, act);
}

bool GlpkSolver::set_bounds(const BoundVec& BL, const BoundVec& BU) {
  if (!folded_bounds(folding_, n_, nclin_, BL, BU, col_lo_, col_hi_)) return false;
  for (int q = 1; q <= n_; ++q) {
    const double lo = col_lo_[static_cast<size_t>(q)], hi = col_hi_[static_cast<size_t>(q)];
    glp_set_col_bnds(lp_, q, bound_kind(lo, hi), finite_or_zero(lo), finite_or_zero(hi));
  }
  for (int r = 1; r <= nclin_; ++r) {
    const int kept = folding_.kept_row[static_cast<size_t>(r)];
    if (kept == 0) continue;
    const double lo = BL(n_ + r), hi = BU(n_ + r);
    glp_set_row_bnds(lp_, kept, bound_kind(lo, hi), finite_or_zero(lo), finite_or_zero(hi));
  }
  return true;
}

bool GlpkSolver::start_from_stored_basis(const BoundVec& BL, const BoundVec& BU) {
  const StoredBasis* b = find_basis(bases_, n_ + nclin_, BL, BU);
  if (b == nullptr || b->warm_iterations < kStoredBasisIterations) return false;
  // The current basis, to go back to if the stored one does not work for
  // this pass's matrix. Checking it with glp_factorize first costs more than
  // a whole warm-started solve (up to 1.5 ms against 0.2 ms), and a singular
  // stored basis is rare: the simplex run finds out.
  row_stat_.assign(static_cast<size_t>(glpk_rows_) + 1, 0);
  col_stat_.assign(static_cast<size_t>(n_) + 1, 0);
  for (int r = 1; r <= glpk_rows_; ++r)
    row_stat_[static_cast<size_t>(r)] = glp_get_row_stat(lp_, r);
  for (int q = 1; q <= n_; ++q) col_stat_[static_cast<size_t>(q)] = glp_get_col_stat(lp_, q);
  set_basis(b->row_stat, b->col_stat);
  return true;
}

void GlpkSolver::set_basis(const std::vector<int>& row_stat, const std::vector<int>& col_stat) {
  for (int r = 1; r <= glpk_rows_; ++r) glp_set_row_stat(lp_, r, row_stat[static_cast<size_t>(r)]);
  for (int q = 1; q <= n_; ++q) glp_set_col_stat(lp_, q, col_stat[static_cast<size_t>(q)]);
}

void GlpkSolver::store_basis(const BoundVec& BL, const BoundVec& BU, long warm_iterations) {
  stored_row_stat_.assign(static_cast<size_t>(glpk_rows_) + 1, 0);
  stored_col_stat_.assign(static_cast<size_t>(n_) + 1, 0);
  for (int r = 1; r <= glpk_rows_; ++r)
    stored_row_stat_[static_cast<size_t>(r)] = glp_get_row_stat(lp_, r);
  for (int q = 1; q <= n_; ++q) stored_col_stat_[static_cast<size_t>(q)] = glp_get_col_stat(lp_, q);
  keep_basis(bases_, n_ + nclin_, BL, BU, stored_row_stat_, stored_col_stat_, warm_iterations);
}

GlpkSolver::Run GlpkSolver::run_simplex(Tolerance tol) {
  return run_simplex_on(lp_, tol);
}

GlpkSolver::Run GlpkSolver::run_simplex_on(glp_prob* lp, Tolerance tol, bool primal) {
  glp_smcp parm;
  init_parm(parm, primal ? GLP_PRIMAL : GLP_DUALP, options_);
  if (tol == Tolerance::kRescue) {
    parm.tol_bnd = options_.rescue_tol;
    parm.tol_dj = options_.rescue_tol;
  }
  const int before = glp_get_it_cnt(lp);
  int rc = guarded_simplex(lp, &parm);
  if (rc == GLP_EBADB || rc == GLP_ESING || rc == GLP_ECOND) {
    // The basis cannot be factorized (a stored basis that does not suit
    // this matrix, or a near-singular one): start from an advanced basis.
    glp_adv_basis(lp, 0);
    rc = guarded_simplex(lp, &parm);
  }
  if (rc == kGlpkLost) {
    lost_problem();
    failure_ = "internal error of the LP solver";
    return Run::kOther;
  }
  stats_.iterations += glp_get_it_cnt(lp) - before;
  if (rc != 0) {
    failure_ = rc == GLP_EITLIM ? "the simplex method reached its iteration limit"
                                : "the simplex method stopped with GLPK code " + std::to_string(rc);
    return Run::kOther;
  }
  switch (glp_get_status(lp)) {
    case GLP_OPT:
      return Run::kOptimal;
    case GLP_NOFEAS:
      return Run::kInfeasible;
    default:
      failure_ = "the LP has no finite optimum";
      return Run::kOther;
  }
}

GlpkSolver::Run GlpkSolver::run_exact() {
  return run_exact_on(lp_);
}

GlpkSolver::Run GlpkSolver::run_exact_on(glp_prob* lp) {
  ++stats_.exact;
  const auto t0 = std::chrono::steady_clock::now();
  long iterations = 0;
  const ExactRun result = exact_solve(lp, options_.exact_time_limit_ms, iterations, &failure_);
  stats_.iterations += iterations;
  stats_.exact_iterations += iterations;
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  stats_.exact_ms += ms;
  stats_.exact_max_ms = std::max(stats_.exact_max_ms, ms);
  switch (result) {
    case ExactRun::kOptimal:
      return Run::kOptimal;
    case ExactRun::kInfeasible:
      return Run::kInfeasible;
    case ExactRun::kLost:
      lost_problem();
      return Run::kOther;
    case ExactRun::kOther:
      return Run::kOther;
  }
  return Run::kOther;
}

bool GlpkSolver::accepted(Run run, const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) {
  if (run != Run::kOptimal) return false;
  take_solution(x, act);
  const Shortfall s = worst_shortfall(n_, nclin_, BL, BU, x, act, rowscale_);
  if (s.index == 0) return true;
  failure_ = describe(s);
  return false;
}

LpOutcome GlpkSolver::solve(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) {
  ++stats_.solves;
  failure_.clear();
  if (!usable_) {
    failure_ = "the LP could not be loaded (a coefficient that is not a finite number)";
    ++stats_.failures;
    return LpOutcome::kFailure;
  }
  // Check the bounds before GLPK sees them: a NaN is unusable input; a lower
  // bound above its upper one is a problem without a feasible point, which
  // GLPK would reject as input instead.
  bool crossed = false;
  for (int k = 1; k <= n_ + nclin_; ++k) {
    if (!usable_pair(BL(k), BU(k))) {
      failure_ = k <= n_ ? "variable " + std::to_string(k) + " has a bound that is not a number"
                         : "row " + std::to_string(k - n_) + " has a bound that is not a number";
      ++stats_.failures;
      return LpOutcome::kFailure;
    }
    if (BL(k) > BU(k)) crossed = true;
  }
  if (crossed) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }
  // Rows left out of GLPK's problem that cannot be met: no feasible point.
  if (!set_bounds(BL, BU)) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }
  // A restarted solve at bounds where a restarted solve of an earlier pass
  // ended starts from that one's basis: the passes of a stage solve at the
  // same eps with a matrix changed only a little, and the first solve's
  // basis is hundreds of iterations away from a narrow band (50 bodies, 10
  // eigenvectors: about 700 iterations, 40 ms, against a refactorization
  // and a few iterations). Only restarted solves are kept for this, so the
  // start does not depend on how the bisection reached its eps.
  const StoredBasis* restart_basis =
      restore_ && options_.pass_bases ? find_basis(restart_bases_, n_ + nclin_, BL, BU) : nullptr;
  if (restore_) {
    // The basis and the scale the pass's first solve ended with (or the
    // stored one above). Through the standard basis, so that GLPK
    // factorizes the basis anew and the run does not depend on the solves
    // made since.
    glp_std_basis(lp_);
    if (!first_ref_.empty()) set_scaling(first_ref_);
    if (restart_basis != nullptr)
      set_basis(restart_basis->row_stat, restart_basis->col_stat);
    else
      set_basis(first_row_stat_, first_col_stat_);
    scale_pending_ = false;
  } else if (scale_pending_ || fresh_) {
    scale_from_bounds();
    scale_pending_ = false;
  }
  if (fresh_ && !restore_) glp_std_basis(lp_);

  const long iterations_before = stats_.iterations;
  const bool fresh = fresh_ || restore_;
  const bool restarted = restore_;
  fresh_ = restore_ = false;
  const bool first = first_pending_;
  first_pending_ = false;
  const bool stored = !fresh && options_.pass_bases && start_from_stored_basis(BL, BU);
  Run run = run_simplex(Tolerance::kNormal);
  if (stored && run == Run::kOther && usable_) {
    // The stored basis is of no use here: solve again from the basis the
    // previous solve ended with.
    set_basis(row_stat_, col_stat_);
    run = run_simplex(Tolerance::kNormal);
  }
  if (restart_basis != nullptr && run == Run::kOther && usable_) {
    // Nor the earlier pass's: from the first solve's basis, as without it.
    glp_std_basis(lp_);
    set_basis(first_row_stat_, first_col_stat_);
    run = run_simplex(Tolerance::kNormal);
  }
  if (options_.pass_bases && (run == Run::kOptimal || run == Run::kInfeasible)) {
    store_basis(BL, BU, stored ? -1 : stats_.iterations - iterations_before);
    if (restarted)
      keep_basis(restart_bases_, n_ + nclin_, BL, BU, stored_row_stat_, stored_col_stat_, -1);
  }
  if (run == Run::kInfeasible) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }
  if (accepted(run, BL, BU, x, act)) {
    if (first) keep_first();
    return LpOutcome::kOptimal;
  }

  // The rescue chain. First from the current basis, scaled by the answer's
  // own values (each variable and each row's largest term of order 1), with
  // tightened tolerances.
  if (!usable_) {
    ++stats_.failures;
    return LpOutcome::kFailure;
  }
  ++stats_.rescues;
  if (run == Run::kOptimal) scale_from_solution(x);
  run = run_simplex(Tolerance::kRescue);
  if (run == Run::kInfeasible) {
    ++stats_.infeasible;
    return LpOutcome::kInfeasible;
  }
  if (accepted(run, BL, BU, x, act)) {
    if (first) keep_first();
    return LpOutcome::kOptimal;
  }

  // Then in exact arithmetic from the current basis.
  if (options_.exact && usable_) {
    run = run_exact();
    if (run == Run::kInfeasible) {
      ++stats_.infeasible;
      return LpOutcome::kInfeasible;
    }
    if (accepted(run, BL, BU, x, act)) {
      if (first) keep_first();
      return LpOutcome::kOptimal;
    }
  }
  ++stats_.failures;
  return LpOutcome::kFailure;
}

void GlpkSolver::keep_first() {
  first_row_stat_.assign(static_cast<size_t>(glpk_rows_) + 1, 0);
  first_col_stat_.assign(static_cast<size_t>(n_) + 1, 0);
  for (int r = 1; r <= glpk_rows_; ++r)
    first_row_stat_[static_cast<size_t>(r)] = glp_get_row_stat(lp_, r);
  for (int q = 1; q <= n_; ++q) first_col_stat_[static_cast<size_t>(q)] = glp_get_col_stat(lp_, q);
  first_ref_ = scale_ref_;
  first_known_ = true;
}

void GlpkSolver::restart() {
  if (!usable_) return;
  if (first_known_)
    restore_ = true;
  else
    fresh_ = true;
}

bool GlpkSolver::least_infeasible(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) {
  ++stats_.elastic;
  if (!usable_) return false;
  for (int k = 1; k <= n_ + nclin_; ++k)
    if (!usable_pair(BL(k), BU(k))) return false;

  // The elastic problem: columns 1..n are the variables, then one slack per
  // relaxed side. A row with ordered bounds stays one row,
  // lo <= A x + s_lo - s_hi <= hi; a row whose bounds cross becomes two,
  // A x + s_lo >= lo and A x - s_hi <= hi. Variables whose bounds cross are
  // freed and get two such rows of their own. Free sides get no slack.
  std::vector<int> ia(1, 0), ja(1, 0);
  std::vector<double> ar(1, 0.0);
  std::vector<int> lo_row(static_cast<size_t>(nclin_) + 1, 0), hi_row(lo_row);
  struct ERow {
    int kind;
    double lo, hi;
  };
  std::vector<ERow> rows;
  int ncols = n_;
  auto add_row = [&](int kind, double lo, double hi) {
    rows.push_back({kind, lo, hi});
    return static_cast<int>(rows.size());
  };
  auto add_slack = [&](int row, double sign) {
    ++ncols;
    ia.push_back(row);
    ja.push_back(ncols);
    ar.push_back(sign);
  };
  for (int r = 1; r <= nclin_; ++r) {
    const double lo = BL(n_ + r), hi = BU(n_ + r);
    const int kind = lo <= hi ? bound_kind(lo, hi) : GLP_DB;
    if (kind == GLP_FR) continue;
    if (lo <= hi) {
      const int e = add_row(kind, finite_or_zero(lo), finite_or_zero(hi));
      lo_row[static_cast<size_t>(r)] = hi_row[static_cast<size_t>(r)] = e;
      if (std::isfinite(lo)) add_slack(e, 1.0);
      if (std::isfinite(hi)) add_slack(e, -1.0);
    } else {
      const int el = add_row(GLP_LO, lo, 0.0);
      const int eh = add_row(GLP_UP, 0.0, hi);
      lo_row[static_cast<size_t>(r)] = el;
      hi_row[static_cast<size_t>(r)] = eh;
      add_slack(el, 1.0);
      add_slack(eh, -1.0);
    }
  }
  for (int q = 1; q <= n_; ++q) {
    for (int k = col_start_[static_cast<size_t>(q)]; k < col_start_[static_cast<size_t>(q) + 1];
         ++k) {
      const size_t r = static_cast<size_t>(row_index_[static_cast<size_t>(k)]);
      if (lo_row[r] == 0) continue;
      ia.push_back(lo_row[r]);
      ja.push_back(q);
      ar.push_back(value_[static_cast<size_t>(k)]);
      if (hi_row[r] != lo_row[r]) {
        ia.push_back(hi_row[r]);
        ja.push_back(q);
        ar.push_back(value_[static_cast<size_t>(k)]);
      }
    }
    if (BL(q) > BU(q)) {
      const int el = add_row(GLP_LO, BL(q), 0.0);
      const int eh = add_row(GLP_UP, 0.0, BU(q));
      for (int e : {el, eh}) {
        ia.push_back(e);
        ja.push_back(q);
        ar.push_back(1.0);
      }
      add_slack(el, 1.0);
      add_slack(eh, -1.0);
    }
  }

  quiet_glpk();
  glp_prob* e = glp_create_prob();
  glp_set_obj_dir(e, GLP_MIN);
  if (!rows.empty()) glp_add_rows(e, static_cast<int>(rows.size()));
  glp_add_cols(e, ncols);
  for (size_t k = 0; k < rows.size(); ++k)
    glp_set_row_bnds(e, static_cast<int>(k) + 1, rows[k].kind, rows[k].lo, rows[k].hi);
  for (int q = 1; q <= n_; ++q) {
    if (BL(q) > BU(q))
      glp_set_col_bnds(e, q, GLP_FR, 0.0, 0.0);
    else
      glp_set_col_bnds(e, q, bound_kind(BL(q), BU(q)), finite_or_zero(BL(q)),
                       finite_or_zero(BU(q)));
  }
  for (int s = n_ + 1; s <= ncols; ++s) {
    glp_set_col_bnds(e, s, GLP_LO, 0.0, 0.0);
    glp_set_obj_coef(e, s, 1.0);
  }
  glp_load_matrix(e, static_cast<int>(ia.size()) - 1, ia.data(), ja.data(), ar.data());
  glp_scale_prob(e, GLP_SF_AUTO);
  glp_adv_basis(e, 0);
  glp_smcp parm;
  init_parm(parm, GLP_PRIMAL, options_);
  const int rc = guarded_simplex(e, &parm);
  if (rc == kGlpkLost) {
    lost_problem();  // frees e too
    return false;
  }
  stats_.iterations += glp_get_it_cnt(e);
  const bool ok = rc == 0 && glp_get_status(e) == GLP_OPT;
  if (ok) {
    for (int q = 1; q <= n_; ++q) x(q) = glp_get_col_prim(e, q);
    activities(x, act);
  }
  glp_delete_prob(e);
  return ok;
}

}  // namespace kavir
