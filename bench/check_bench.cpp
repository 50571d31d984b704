// The dynamic check on the largest job, 50 bodies and 10 eigenvectors (a
// 300 x 300 eigenproblem), against a full generalized decomposition with all
// vectors for reference; and the forming of JOB.json and JOB.html.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "check/html_page.h"
#include "check/json_result.h"
#include "check/mass_matrix.h"
#include "check/modal_check.h"
#include "job_store.h"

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
    const nlohmann::json j = success_result(job.S, job.C, d, "chk50", 0, false);
    std::string text = json_text(j) + html_page(j);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_ResultText50)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
