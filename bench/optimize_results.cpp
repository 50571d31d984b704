// Prints the results of the optimization stage (EPSEND, CAUSE, iteration
// counts and BODYPROP) on a fixed set of generated jobs, one line per value,
// so that two builds of the solver adapter can be compared with diff.
//
// With --units it runs instead a table of jobs in four unit systems under
// each scaling scheme of the adapter and prints one line per job (EPSEND,
// return code, rescues, exact solves, failures) and, per scheme, how many
// jobs whose true lumped model fits ended above the bisection's resolution
// or failed: the measurement behind the adapter's choice of scaling.
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>

#include "job_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/inopt.h"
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

}  // namespace
}  // namespace kavir

int main(int argc, char** argv) {
  // --units [unit|glpk|none]: the unit-system table, for one scheme or all.
  if (argc > 1 && std::string(argv[1]) == "--units") {
    const std::string only = argc > 2 ? argv[2] : "";
    return kavir::run_units(only == "unit" ? 0 : only == "glpk" ? 1 : only == "none" ? 2 : -1);
  }
  return kavir::run();
}
