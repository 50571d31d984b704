// The dynamic check on the largest job, 50 bodies and 10 eigenvectors (a
// 300 x 300 eigenproblem), with its lowest modes from the partial solver and
// from the full tridiagonal reduction, against a full generalized
// decomposition with all vectors for reference; and the forming of JOB.json
// and JOB.html.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "job_store.h"
#include "modal/lowest_modes.h"
#include "modal/mass_matrix.h"
#include "modal/modal_check.h"
#include "mujoco/mjcf_run.h"
#include "quiet_console.h"
#include "results/html_page.h"
#include "results/json_result.h"
#include "results/result_files.h"
#include "run/platform_memory.h"
#include "temp_dir.h"

namespace kavir {
namespace {

using testing::fill_true_model;
using testing::make_job;
using testing::StoredJob;

// The generated job with its true bodies as the fit result, centres of mass
// slightly off the nodes so that the blocks are full.
const StoredJob& largest_job() {
  static const std::unique_ptr<StoredJob> job = [] {
    const genjob::JobPlan plan{.name = "chk50", .nmass = 50, .neig = 10, .kind = 2};
    std::string error;
    auto j = make_job(plan, &error);
    if (!j) {
      std::fprintf(stderr, "cannot generate the job: %s\n", error.c_str());
      std::exit(1);
    }
    fill_true_model(j->truth, j->S, j->C);
    for (int b = 1; b <= j->S.NMASS; ++b) j->S.OFFX(b) = 0.01;
    return j;
  }();
  return *job;
}

void BM_DynamicCheck50(benchmark::State& state) {
  const StoredJob& job = largest_job();
  for (auto _ : state) {
    DynamicCheck d = check_dynamics(job.S, job.C);
    if (d.state != CheckState::kDone) state.SkipWithError(d.reason.c_str());
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DynamicCheck50)->Unit(benchmark::kMillisecond);

// The same check with the lowest modes from the full tridiagonal reduction,
// as before the partial solver: the before and after in one run.
void BM_DynamicCheck50_FullTridiagonal(benchmark::State& state) {
  const StoredJob& job = largest_job();
  set_modes_path(ModesPath::kFull);
  for (auto _ : state) {
    DynamicCheck d = check_dynamics(job.S, job.C);
    if (d.state != CheckState::kDone) state.SkipWithError(d.reason.c_str());
    benchmark::DoNotOptimize(d);
  }
  set_modes_path(ModesPath::kPartial);
}
BENCHMARK(BM_DynamicCheck50_FullTridiagonal)->Unit(benchmark::kMillisecond);

// The eigenproblem of the check alone (10 modes of 300 degrees of freedom),
// both ways.
template <bool full>
void BM_LowestModes50(benchmark::State& state) {
  const StoredJob& job = largest_job();
  const Eigen::MatrixXd K = stiffness_matrix(job.C, 300);
  std::vector<Block6> blocks;
  for (int i = 1; i <= 50; ++i) blocks.push_back(body_block(job.S, i));
  for (auto _ : state) {
    Modes m = full ? lowest_modes_full(K, blocks, 10) : lowest_modes(K, blocks, 10);
    if (!m.ok || m.path != (full ? ModesPath::kFull : ModesPath::kPartial))
      state.SkipWithError("unexpected path");
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LowestModes50<false>)->Name("BM_LowestModes50")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LowestModes50<true>)
    ->Name("BM_LowestModes50_FullTridiagonal")
    ->Unit(benchmark::kMillisecond);

// The same with a dense K: the job's K plus a small rank-one term that fills
// every block (a condensed stiffness matrix couples every body to every
// other), so the factorisation is the dense one. The full reduction costs the
// same on any K.
void BM_LowestModes50_DenseK(benchmark::State& state) {
  const StoredJob& job = largest_job();
  Eigen::MatrixXd K = stiffness_matrix(job.C, 300);
  const Eigen::VectorXd u = Eigen::VectorXd::LinSpaced(300, 1.0, 2.0);
  K += 1e-6 * K.diagonal().maxCoeff() * u * u.transpose();
  std::vector<Block6> blocks;
  for (int i = 1; i <= 50; ++i) blocks.push_back(body_block(job.S, i));
  for (auto _ : state) {
    Modes m = lowest_modes(K, blocks, 10);
    if (!m.ok || m.path != ModesPath::kPartial) state.SkipWithError("unexpected path");
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_LowestModes50_DenseK)->Unit(benchmark::kMillisecond);

// Reference: the same eigenproblem with every eigenvector.
void BM_FullGeneralizedSolver50(benchmark::State& state) {
  const StoredJob& job = largest_job();
  const Eigen::MatrixXd K = stiffness_matrix(job.C, 300);
  const Eigen::MatrixXd M = mass_matrix(job.S);
  for (auto _ : state) {
    Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(K, M);
    benchmark::DoNotOptimize(es.eigenvalues().data());
  }
}
BENCHMARK(BM_FullGeneralizedSolver50)->Unit(benchmark::kMillisecond);

void BM_ResultText50(benchmark::State& state) {
  const StoredJob& job = largest_job();
  const DynamicCheck d = check_dynamics(job.S, job.C);
  for (auto _ : state) {
    const nlohmann::json j = success_result(
        job.S, job.C, quantity_bands(job.S, job.C, job.S.EPSEND), d, "chk50", 0, false);
    std::string text = json_text(j) + html_page(j);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ResultText50)->Unit(benchmark::kMillisecond);

// The MuJoCo model of the 50-body job: the bound of the highest frequency
// for the time step, the LDL' factorisation of K, and the text of 300 joints
// and up to 300 tendons.
void BM_MujocoModel50(benchmark::State& state) {
  const StoredJob& job = largest_job();
  const MjcfModel model = mjcf_model(job.S, job.C, "chk50");
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = mjcf_text(model);
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_MujocoModel50)->Unit(benchmark::kMillisecond);

// The same written to the machine's disk as a run writes it: complete under
// a temporary name, synced, put in place.
void BM_MujocoFile50(benchmark::State& state) {
  const StoredJob& job = largest_job();
  const MjcfModel model = mjcf_model(job.S, job.C, "chk50");
  RealDisk disk;
  QuietConsole console;
  FixedClock clock;
  Platform platform{disk, console, clock, {}};
  const std::string name = testing::temp_dir("mujoco_bench").string() + "/chk50_mujoco.xml";
  for (auto _ : state) {
    std::unique_ptr<LineWriter> out = complete_file(platform, name, [&](LineWriter& w) {
      write_mjcf(
          model, [&w](std::string_view line) { w.write_line(line); },
          [&w](std::string_view text) { w.write_lines(text); });
    });
    if (!out || !out->close(nullptr)) state.SkipWithError("cannot write");
  }
}
BENCHMARK(BM_MujocoFile50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
