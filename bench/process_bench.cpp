// The whole kavir process on the 50-body job (10 eigenvectors, KIND 2,
// NSTEP 20, NVAR 0) from files in a temporary folder, and where its time
// goes:
//   BM_Process          the program run as a process, as an engineer runs it;
//   BM_ProcessVersion   `kavir --version`: loader, static set-up and exit,
//                       the floor under every run;
//   BM_InProcess        the run driver called in this process, with the
//                       split into reading, fitting, checking and writing
//                       (counters in ms; "rest" is what the driver spends
//                       outside them, "setup" the zeroed run data).
// KAVIR_BENCH_OTHER=/path/to/kavir adds BM_Process/other: another build of
// the program on the same files in the same run, for before and after.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/kavir.h"
#include "job_files.h"
#include "optimize/glpk_solver.h"
#include "quiet_console.h"
#include "run/io.h"
#include "run/platform.h"

extern char** environ;

namespace kavir {
namespace {

const JobFiles& job() {
  static const JobFiles j(20);
  return j;
}

// Runs exe with args, its output to /dev/null; false when it cannot be
// started or does not exit normally.
bool run_process(const std::string& exe, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1 /* O_WRONLY */, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1 /* O_WRONLY */, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Process(benchmark::State& state, std::string exe) {
  const std::string& path = job().path;
  for (auto _ : state)
    if (!run_process(exe, {path})) state.SkipWithError(("cannot run " + exe).c_str());
}

void BM_ProcessVersion(benchmark::State& state) {
  for (auto _ : state)
    if (!run_process(KAVIR_EXE, {"--version"})) state.SkipWithError("cannot run kavir");
}

void BM_InProcess(benchmark::State& state) {
  const std::string& path = job().path;
  RealDisk disk;
  QuietConsole console;
  SystemClock clock;
  StageTimes sum;
  double setup = 0.0, total = 0.0;
  long runs = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto run = std::make_unique<RunData>();
    Platform platform{disk, console, clock, {path}};
    Io io(platform);
    GlpkSolver solver;
    const auto t1 = std::chrono::steady_clock::now();
    StageTimes t;
    if (KAVIR(*run, io, solver, &t) != 0) state.SkipWithError("the run failed");
    const auto t2 = std::chrono::steady_clock::now();
    setup += std::chrono::duration<double>(t1 - t0).count();
    total += std::chrono::duration<double>(t2 - t0).count();
    sum.read += t.read;
    sum.fit += t.fit;
    sum.check += t.check;
    sum.write += t.write;
    ++runs;
  }
  const double ms = 1e3 / static_cast<double>(runs);
  state.counters["setup_ms"] = setup * ms;
  state.counters["read_ms"] = sum.read * ms;
  state.counters["fit_ms"] = sum.fit * ms;
  state.counters["check_ms"] = sum.check * ms;
  state.counters["write_ms"] = sum.write * ms;
  state.counters["rest_ms"] = (total - setup - sum.read - sum.fit - sum.check - sum.write) * ms;
}

void register_all() {
  auto add = [](benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
  };
  add(benchmark::RegisterBenchmark("BM_Process", BM_Process, std::string(KAVIR_EXE)));
  if (const char* other = std::getenv("KAVIR_BENCH_OTHER"))
    add(benchmark::RegisterBenchmark("BM_Process/other", BM_Process, std::string(other)));
  add(benchmark::RegisterBenchmark("BM_ProcessVersion", BM_ProcessVersion));
  add(benchmark::RegisterBenchmark("BM_InProcess", BM_InProcess));
}

}  // namespace
}  // namespace kavir

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kavir::register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
