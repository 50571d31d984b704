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
};

const StoredJob& job50() {
  static std::unique_ptr<StoredJob> job = [] {
    jobgen::JobPlan plan;
    plan.name = "bench";
    plan.nmass = 50;
    plan.neig = 10;
    plan.kind = 2;
    plan.seed = 7;
    std::string error;
    auto j = make_job(plan, &error);
    if (!j) {
      std::fprintf(stderr, "cannot generate the job: %s\n", error.c_str());
      std::exit(1);
    }
    return j;
  }();
  return *job;
}

// Args: NVAR, NSTEP, solver options (1 scaling, 2 long-step ratio test,
// 4 the basis of the previous pass kept, 8 textbook pricing, 16 no bases of
// earlier passes' solves at the same bounds).
void BM_Stage(benchmark::State& state) {
  const StoredJob& base = job50();
  auto S = std::make_unique<ModelStore>();
  auto C = std::make_unique<CommonArea>();
  QuietConsole console;
  double solver_s = 0.0, total_s = 0.0;
  long iterations = 0, solves = 0, rescues = 0, failures = 0, runs = 0;
  double epsend = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    *S = base.S;
    *C = base.C;
    S->NVAR = static_cast<int>(state.range(0));
    S->NSTEP = static_cast<int>(state.range(1));
    S->DSTEP = 1.0 / (S->NSTEP + 1) / (S->NVAR + 1);
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    GlpkOptions options;
    options.scale = (state.range(2) & 1) != 0;
    options.flip = (state.range(2) & 2) != 0;
    options.keep_basis = (state.range(2) & 4) != 0;
    options.textbook_pricing = (state.range(2) & 8) != 0;
    options.pass_bases = (state.range(2) & 16) == 0;
    GlpkSolver glpk(options);
    TimedSolver timed(glpk);
    OUTOPT(*S, *C, timed, console);
    total_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    solver_s += timed.seconds;
    iterations += glpk.stats().iterations;
    solves += glpk.stats().solves;
    rescues += glpk.stats().rescues;
    failures += glpk.stats().failures;
    epsend = S->EPSEND;
    ++runs;
  }
  const double r = static_cast<double>(runs);
  state.counters["solves"] = static_cast<double>(solves) / r;
  state.counters["iterations"] = static_cast<double>(iterations) / r;
  state.counters["rescues"] = static_cast<double>(rescues) / r;
  state.counters["failures"] = static_cast<double>(failures) / r;
  state.counters["solver_ms"] = 1e3 * solver_s / r;
  state.counters["own_ms"] = 1e3 * (total_s - solver_s) / r;
  state.counters["EPSEND"] = epsend;
}

BENCHMARK(BM_Stage)
    ->ArgNames({"NVAR", "NSTEP", "scale"})
    ->ArgsProduct({{0}, {10}, {0, 1, 3, 9}})
    ->ArgsProduct({{20}, {20}, {0, 1, 5, 9, 17}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
