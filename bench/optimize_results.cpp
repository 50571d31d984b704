// Prints the results of the optimization stage (EPSEND, CAUSE, iteration
// counts and BODYPROP) on a fixed set of generated jobs, one line per value,
// so that two builds of the solver adapter can be compared with diff.
#include <cstdio>
#include <memory>
#include <string>

#include "job_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/inopt.h"
#include "optimize/outopt.h"
#include "quiet_console.h"

namespace kavir {
namespace {

struct Case {
  int n, neig, kind, nvar, nstep, objfun;
  unsigned seed;
};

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
      jobgen::JobPlan plan;
      plan.name = "cmp";
      plan.nmass = c.n;
      plan.neig = c.neig;
      plan.kind = c.kind;
      plan.nvar = c.nvar;
      plan.nstep = c.nstep;
      plan.objfun = c.objfun;
      plan.seed = c.seed;
      std::string error;
      auto job = make_job(plan, &error);
      if (!job) {
        std::fprintf(stderr, "cannot generate the job: %s\n", error.c_str());
        return 1;
      }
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

}  // namespace
}  // namespace kavir

int main() {
  return kavir::run();
}
