// The optimization stage on a generated job of 50 bodies and 10
// eigenvectors (KIND 2): one pass with NSTEP 10, and the whole stage with
// NVAR 20 and NSTEP 20 (21 passes of 21 solves). Counters split the time
// between the solver and the program's own work and count the simplex
// iterations.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "job_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/outopt.h"
#include "quiet_console.h"

namespace kavir {
namespace {

using testing::make_job;
using testing::StoredJob;

// Forwards to the real solver and adds up the time spent in it.
struct TimedSolver : LpSolver {
  LpSolver& inner;
  double seconds = 0.0;
  explicit TimedSolver(LpSolver& s) : inner(s) {}
  template <class F>
  auto timed(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    auto r = f();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return r;
  }
  void load(int n, int nclin, const LpMatrix& A, const ColVec& c) override {
    timed([&] {
      inner.load(n, nclin, A, c);
      return 0;
    });
  }
  LpOutcome solve(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) override {
    return timed([&] { return inner.solve(BL, BU, x, act); });
  }
  bool least_infeasible(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) override {
    return timed([&] { return inner.least_infeasible(BL, BU, x, act); });
  }
  LpOutcome min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                    double& eps_star) override {
    return timed([&] { return inner.min_eps(B, eps_feasible, eps_floor, eps_star); });
  }
  void restart() override { inner.restart(); }
};

// The 50-body job in SI (units 0) and in millimetre-tonne-second (units 1).
std::unique_ptr<StoredJob> make_job50(bool mm) {
  genjob::JobPlan plan{.name = "bench", .nmass = 50, .neig = 10, .seed = 7, .kind = 2};
  if (mm) {
    plan.mass_factor = 1e-3;
    plan.length_factor = 1e3;
  }
  std::string error;
  auto j = make_job(plan, &error);
  if (!j) {
    std::fprintf(stderr, "cannot generate the job: %s\n", error.c_str());
    std::exit(1);
  }
  return j;
}

const StoredJob& job50(bool mm) {
  static std::unique_ptr<StoredJob> si = make_job50(false), mts = make_job50(true);
  return mm ? *mts : *si;
}

// Args: units (0 SI, 1 millimetre-tonne-second), NVAR, NSTEP, scaling (0
// unit scale, 1 GLPK's automatic scaling, 2 none), solver options (2
// long-step ratio test, 4 the basis of the previous pass kept, 8 textbook
// pricing, 16 no bases of earlier passes' solves at the same bounds), the
// bisection (0 decided by eps*, 1 by a solve at every eps tried).
void BM_Stage(benchmark::State& state) {
  const StoredJob& base = job50(state.range(0) != 0);
  auto S = std::make_unique<ModelStore>();
  auto C = std::make_unique<CommonArea>();
  QuietConsole console;
  double solver_s = 0.0, total_s = 0.0;
  long iterations = 0, solves = 0, rescues = 0, exact = 0, failures = 0, runs = 0;
  double epsend = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    *S = base.S;
    *C = base.C;
    S->NVAR = static_cast<int>(state.range(1));
    S->NSTEP = static_cast<int>(state.range(2));
    S->DSTEP = 1.0 / (S->NSTEP + 1) / (S->NVAR + 1);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    GlpkOptions options;
    options.scaling = static_cast<GlpkOptions::Scaling>(state.range(3));
    options.flip = (state.range(4) & 2) != 0;
    options.keep_basis = (state.range(4) & 4) != 0;
    options.textbook_pricing = (state.range(4) & 8) != 0;
    options.pass_bases = (state.range(4) & 16) == 0;
    GlpkSolver glpk(options);
    TimedSolver timed(glpk);
    OptimizeOptions stage;
    stage.bisection = state.range(5) == 0 ? OptimizeOptions::Bisection::kEpsStar
                                          : OptimizeOptions::Bisection::kSolves;
    OUTOPT(*S, *C, timed, console, stage);
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    solver_s += timed.seconds;
    iterations += glpk.stats().iterations;
    solves += glpk.stats().solves;
    rescues += glpk.stats().rescues;
    exact += glpk.stats().exact;
    failures += glpk.stats().failures;
    epsend = S->EPSEND;
    ++runs;
  }
  const double r = static_cast<double>(runs);
  state.counters["solves"] = static_cast<double>(solves) / r;
  state.counters["iterations"] = static_cast<double>(iterations) / r;
  state.counters["rescues"] = static_cast<double>(rescues) / r;
  state.counters["exact"] = static_cast<double>(exact) / r;
  state.counters["failures"] = static_cast<double>(failures) / r;
  state.counters["solver_ms"] = 1e3 * solver_s / r;
  state.counters["own_ms"] = 1e3 * (total_s - solver_s) / r;
  state.counters["EPSEND"] = epsend;
}

BENCHMARK(BM_Stage)
    ->ArgNames({"units", "NVAR", "NSTEP", "scaling", "options", "bisection"})
    ->ArgsProduct({{0, 1}, {0}, {10, 20}, {0}, {0}, {0, 1}})
    ->ArgsProduct({{0, 1}, {20}, {20}, {0}, {0}, {0, 1}})
    ->ArgsProduct({{0, 1}, {0}, {10}, {1, 2}, {0}, {0}})
    ->ArgsProduct({{0}, {0}, {10}, {0}, {2, 8}, {0}})
    ->ArgsProduct({{0}, {20}, {20}, {0}, {4, 16}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
