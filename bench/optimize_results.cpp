// Prints the results of the optimization stage (EPSEND, CAUSE, iteration
// counts and BODYPROP) on a fixed set of generated jobs, one line per value,
// so that two builds of the solver adapter can be compared with diff.
//
// With --units it runs instead a table of jobs in four unit systems under
// each scaling scheme of the adapter and prints one line per job (EPSEND,
// return code, rescues, exact solves, failures) and, per scheme, how many
// jobs whose true lumped model fits ended above the bisection's resolution
// or failed: the measurement behind the adapter's choice of scaling.
//
// With --tie it measures the tie zone of the eps*-decided bisection: on the
// same table of jobs (first pass) it computes eps* and solves the LP at eps*
// (1 + d) for relative distances d on both sides, and prints for each job
// the largest |d| at which the solve's verdict differs from "feasible
// exactly when eps >= eps*".
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>

#include "job_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/inopt.h"
#include "optimize/koma.h"
#include "optimize/limits.h"
#include "optimize/outopt.h"
#include "quiet_console.h"

namespace kavir {
namespace {

using testing::make_job;
using testing::StoredJob;

struct Case {
  int n, neig, kind, nvar, nstep, objfun;
  unsigned seed;
};

// The generated job loaded into the model data, or null after a message on
// stderr.
std::unique_ptr<StoredJob> generated(const genjob::JobPlan& plan) {
  std::string error;
  auto job = make_job(plan, &error);
  if (!job) std::fprintf(stderr, "cannot generate the job: %s\n", error.c_str());
  return job;
}

int run() {
  const Case cases[] = {{50, 10, 2, 20, 20, 0, 7}, {50, 10, 2, 4, 12, 2, 3},
                        {30, 8, -2, 6, 14, 1, 4},  {20, 6, 1, 5, 10, 5, 5},
                        {50, 10, 0, 4, 10, 0, 6},  {12, 4, -1, 3, 12, 7, 8},
                        {40, 10, 2, 8, 16, 3, 9}};
  for (Case c : cases) {
    for (int one_pass = 0; one_pass <= 1; ++one_pass) {
      // Each job once as given and once as a single pass, whose objective
      // value (first-pass weights) must not change even where the optimum
      // is not unique.
      if (one_pass) c.nvar = 0;
      const genjob::JobPlan plan{.name = "cmp",
                                 .nmass = c.n,
                                 .neig = c.neig,
                                 .seed = c.seed,
                                 .kind = c.kind,
                                 .nvar = c.nvar,
                                 .nstep = c.nstep,
                                 .objfun = c.objfun};
      auto job = generated(plan);
      if (!job) return 1;
      QuietConsole console;
      GlpkSolver solver;
      job->S.CAUSE = 0;
      OUTOPT(job->S, job->C, solver, console);
      const ModelStore& S = job->S;
      std::printf("job n=%d neig=%d kind=%d nvar=%d nstep=%d objfun=%d seed=%u\n", c.n, c.neig,
                  c.kind, c.nvar, c.nstep, c.objfun, c.seed);
      std::printf("  EPSEND %.17g STATUS %d RETCODE %d CAUSE %d\n", S.EPSEND, S.STATUS,
                  job->C.RETCODE, S.CAUSE);
      std::printf("  solves %ld iterations %ld rescues %ld failures %ld\n", solver.stats().solves,
                  solver.stats().iterations, solver.stats().rescues, solver.stats().failures);
      if (one_pass) {
        ColVec w, cost;
        for (int q = 1; q <= 4 * S.NMASS; ++q) w(q) = 1.0;
        cost_vector(job->C.OBJFUN, w, S.NMASS, cost);
        double obj = 0.0;
        for (int q = 1; q <= 4 * S.NMASS; ++q) obj += cost(q) * S.BODYPROP(q);
        std::printf("  objective %.10g\n", obj);
      }
      for (int q = 1; q <= 4 * S.NMASS; ++q) std::printf("  BODYPROP %d %.10g\n", q, S.BODYPROP(q));
      for (int k = 1; k <= 10 + S.NEIG; ++k) std::printf("  ACHIEVED %d %.10g\n", k, S.ACHIEVED(k));
    }
  }
  return 0;
}

struct Units {
  const char* name;
  double mass, length;
};

int run_units(int only_scheme) {
  const Units units[] = {{"si", 1, 1}, {"mm", 1e-3, 1e3}, {"big", 1e3, 10}, {"small", 1e-3, 0.1}};
  struct Job {
    int n, neig, kind, norm, objfun;
    double moment;
  };
  const Job jobs[] = {{1, 1, 2, 0, 0, 1},     {3, 2, 1, 1, 1, 1},    {5, 3, -1, 0, 2, 1},
                      {8, 4, -2, 1, 3, 1},    {12, 4, 0, 0, 4, 1},   {12, 6, 1, 0, 5, 1},
                      {20, 6, 2, 1, 6, 1},    {30, 10, 1, 0, 0, 1},  {40, 8, -2, 0, 1, 1},
                      {50, 10, 2, 0, 0, 1},   {50, 10, 1, 1, 7, 1},  {25, 5, -1, 1, 2, 1},
                      {20, 6, 2, 0, 0, 1e-2}, {20, 6, 2, 0, 0, 1e2}, {30, 8, 1, 0, 3, 1e-3},
                      {30, 8, -2, 1, 0, 30.0}};
  const char* scheme_name[] = {"unit", "glpk", "none"};
  for (int scheme = 0; scheme < 3; ++scheme) {
    if (only_scheme >= 0 && scheme != only_scheme) continue;
    int wrong = 0, failed = 0, fitting = 0;
    long rescues = 0, exact = 0;
    for (const Units& u : units)
      for (const Job& c : jobs) {
        const genjob::JobPlan plan{.name = "units",
                                   .nmass = c.n,
                                   .neig = c.neig,
                                   .seed = static_cast<std::uint64_t>(7 * c.n + c.neig),
                                   .kind = c.kind,
                                   .norm = c.norm,
                                   .objfun = c.objfun,
                                   .mass_factor = u.mass,
                                   .length_factor = u.length,
                                   .moment_factor = c.moment};
        auto job = generated(plan);
        if (!job) return 1;
        QuietConsole console;
        GlpkOptions options;
        options.scaling = static_cast<GlpkOptions::Scaling>(scheme);
        GlpkSolver solver(options);
        OUTOPT(job->S, job->C, solver, console);
        const double resolution = job->S.EPS0 / (1 << job->S.NSTEP) * (1 + 1e-12);
        const bool fits = job->truth.feasible;
        const bool bad = job->S.STATUS != 0 || (fits && job->S.EPSEND > resolution);
        fitting += fits;
        wrong += bad;
        failed += job->S.STATUS != 0;
        rescues += solver.stats().rescues;
        exact += solver.stats().exact;
        std::printf(
            "%s %-5s n=%2d neig=%2d kind=%2d norm=%d obj=%d c=%-6g fits=%d EPSEND %-12.6g "
            "STATUS %3d rescues %ld exact %ld failures %ld%s\n",
            scheme_name[scheme], u.name, c.n, c.neig, c.kind, c.norm, c.objfun, c.moment, fits,
            job->S.EPSEND, job->S.STATUS, solver.stats().rescues, solver.stats().exact,
            solver.stats().failures, bad ? "  WRONG" : "");
        if (solver.stats().exact > 0)
          std::printf("  exact solves took %.0f ms, the longest %.0f ms, %ld iterations\n",
                      solver.stats().exact_ms, solver.stats().exact_max_ms,
                      solver.stats().exact_iterations);
        if (solver.stats().failures > 0)
          std::printf("  last failure: %s\n", solver.failure().c_str());
      }
    std::printf(
        "scheme %s: %d of %zu jobs wrong (%d failed runs; %d true models fit), %ld "
        "rescues, %ld exact solves\n",
        scheme_name[scheme], wrong, std::size(units) * std::size(jobs), failed, fitting, rescues,
        exact);
  }
  return 0;
}

// The largest relative distance from eps* at which a solve's verdict differs
// from eps >= eps*, on the first LP of the job; -1 when eps* is unknown, 0
// when every verdict agrees.
struct TieResult {
  double star = -1.0, worst = 0.0, worst_abs = 0.0;
  int solves = 0;
};

TieResult tie_of(StoredJob& job, bool perturbed, std::uint64_t seed) {
  ModelStore& S = job.S;
  CommonArea& C = job.C;
  if (perturbed) {
    // Every target but the first moments times 1 + p, p uniform in
    // [-5 %, 5 %]: the true model no longer fits exactly, eps* > 0.
    std::mt19937_64 gen(seed * 7919 + 17);
    for (int k = 1; k <= 10 + S.NEIG; ++k) {
      const double p = 0.05 * (2.0 * static_cast<double>(gen() >> 11) * 0x1.0p-53 - 1.0);
      if (k < 2 || k > 4) S.TARGET(k) *= 1.0 + p;
    }
  }
  auto A = std::make_unique<LpMatrix>();
  int status = 0;
  KOMA(*A, S.EIGVEC, S.NODEX, S.NODEY, S.NODEZ, BodyVec{}, BodyVec{}, BodyVec{}, S.NMASS, S.NEIG,
       S.KIND, 0, status, C);
  TieResult t;
  if (status != 0) return t;
  ColVec w, c;
  for (int q = 1; q <= 4 * S.NMASS; ++q) w(q) = 1.0;
  cost_vector(C.OBJFUN, w, S.NMASS, c);
  const int nclin = lp_row_count(S.NMASS, S.KIND == 0 ? 0 : S.NEIG, S.KIND);
  GlpkSolver solver;
  solver.load(4 * S.NMASS, nclin, *A, c);
  auto B = std::make_unique<EpsBounds>();
  int rows = 0;
  eps_limits(*B, S.TARGET, S.MINMASS, S.NMASS, rows, S.NEIG, S.KIND, C);
  double star = 0.0;
  if (solver.min_eps(*B, -1.0, 0.0, star) != LpOutcome::kOptimal) return t;
  t.star = star;
  const double d[] = {3e-1, 1e-1, 3e-2, 1e-2, 3e-3, 1e-3, 3e-4, 1e-4, 3e-5,
                      1e-5, 3e-6, 1e-6, 3e-7, 1e-7, 1e-8, 1e-9, 1e-10};
  for (double side : {-1.0, 1.0})
    for (double dd : d) {
      // eps* = 0: absolute distances above it instead.
      const double eps = star > 0.0 ? star * (1.0 + side * dd) : (side > 0 ? dd : -1.0);
      if (eps < 0.0) continue;
      BoundVec BL, BU;
      int n_rows = 0;
      LIMITS(BL, BU, S.TARGET, eps, S.MINMASS, S.NMASS, n_rows, S.NEIG, S.KIND, C);
      ColVec x;
      RowVec act;
      const bool feasible = solver.solve(BL, BU, x, act) == LpOutcome::kOptimal;
      ++t.solves;
      if (feasible != (eps >= star)) {
        t.worst = std::max(t.worst, dd);
        t.worst_abs = std::max(t.worst_abs, std::abs(eps - star));
      }
    }
  return t;
}

int run_tie() {
  const Units units[] = {{"si", 1, 1}, {"mm", 1e-3, 1e3}, {"big", 1e3, 10}, {"small", 1e-3, 0.1}};
  struct Job {
    int n, neig, kind, norm, objfun;
    double moment;
    double minmass;
  };
  // The unit-system table of --units, and jobs whose true model does not
  // fit (own moments below the fit's bounds, a large MINMASS), so that eps*
  // lies well above 0.
  const Job jobs[] = {
      {1, 1, 2, 0, 0, 1, 1},      {3, 2, 1, 1, 1, 1, 1},    {5, 3, -1, 0, 2, 1, 1},
      {8, 4, -2, 1, 3, 1, 1},     {12, 4, 0, 0, 4, 1, 1},   {12, 6, 1, 0, 5, 1, 1},
      {20, 6, 2, 1, 6, 1, 1},     {30, 10, 1, 0, 0, 1, 1},  {40, 8, -2, 0, 1, 1, 1},
      {50, 10, 2, 0, 0, 1, 1},    {50, 10, 1, 1, 7, 1, 1},  {25, 5, -1, 1, 2, 1, 1},
      {20, 6, 2, 0, 0, 1e-2, 1},  {20, 6, 2, 0, 0, 1e2, 1}, {30, 8, 1, 0, 3, 1e-3, 1},
      {30, 8, -2, 1, 0, 30.0, 1}, {8, 5, 2, 1, 2, 1e-3, 1}, {50, 10, 2, 1, 2, 1e-3, 1},
      {10, 4, 0, 0, 0, 1, 6.0},   {20, 6, 2, 0, 1, 1, 3.0}, {40, 10, -2, 0, 3, 1e-3, 1}};
  double worst = 0.0, worst_abs = 0.0;
  int known = 0, total = 0;
  for (const Units& u : units)
    for (const Job& c : jobs) {
      const genjob::JobPlan plan{.name = "tie",
                                 .nmass = c.n,
                                 .neig = c.neig,
                                 .seed = static_cast<std::uint64_t>(7 * c.n + c.neig),
                                 .kind = c.kind,
                                 .norm = c.norm,
                                 .objfun = c.objfun,
                                 .minmass = c.minmass,
                                 .mass_factor = u.mass,
                                 .length_factor = u.length,
                                 .moment_factor = c.moment};
      for (bool perturbed : {false, true}) {
        auto job = generated(plan);
        if (!job) return 1;
        const TieResult t = tie_of(*job, perturbed, plan.seed);
        ++total;
        known += t.star >= 0.0;
        worst = std::max(worst, t.worst);
        worst_abs = std::max(worst_abs, t.worst_abs);
        std::printf(
            "%-5s n=%2d neig=%2d kind=%2d norm=%d obj=%d c=%-6g minmass=%g pert=%d eps* "
            "%-13.6e another verdict at |d| %g, |eps - eps*| %g\n",
            u.name, c.n, c.neig, c.kind, c.norm, c.objfun, c.moment, c.minmass, perturbed, t.star,
            t.worst, t.worst_abs);
      }
    }
  std::printf(
      "%d of %d jobs with eps*; another verdict at relative distances up to %g, absolute up to "
      "%g\n",
      known, total, worst, worst_abs);
  return 0;
}

}  // namespace
}  // namespace kavir

int main(int argc, char** argv) {
  // --units [unit|glpk|none]: the unit-system table, for one scheme or all.
  if (argc > 1 && std::string(argv[1]) == "--units") {
    const std::string only = argc > 2 ? argv[2] : "";
    return kavir::run_units(only == "unit" ? 0 : only == "glpk" ? 1 : only == "none" ? 2 : -1);
  }
  if (argc > 1 && std::string(argv[1]) == "--tie") return kavir::run_tie();
  return kavir::run();
}
