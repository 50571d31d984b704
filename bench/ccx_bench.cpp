// kavir-ccx on solid models of about 10,000, 30,000 and 100,000 degrees of
// freedom reduced onto 50 masters: reading the stiffness file, and the whole
// import (read, reduce, solve the reduced eigenproblem, write the job).
// The models are made once by ccx (Debian package calculix-ccx) and kept in
// the folder KAVIR_CCX_BENCH_DIR (default: ccx_bench_models in the current
// folder), since ccx takes half a minute on the largest.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ccx/import_job.h"
#include "ccx/matrix_files.h"
#include "ccx_decks.h"
#include "run/platform.h"

namespace {

namespace fs = std::filesystem;
using kavir::testing::DeckPlan;

struct Size {
  const char* name;
  int cells[3];
};

const Size kSizes[] = {
    {"dof10k", {40, 16, 5}},    // 12,500 degrees of freedom
    {"dof30k", {60, 20, 8}},    // 34,600
    {"dof100k", {80, 20, 20}},  // 107,000
};

// The folder of the model, made by ccx when it is not there yet; empty when
// ccx fails.
fs::path model(const Size& size) {
  const char* base = std::getenv("KAVIR_CCX_BENCH_DIR");
  const fs::path dir = fs::path(base ? base : "ccx_bench_models") / size.name;
  if (fs::exists(dir / "block.sti")) return dir;
  fs::create_directories(dir);
  DeckPlan plan{.shape = DeckPlan::Shape::kBlock, .masters = 50};
  for (int d = 0; d < 3; ++d) plan.block_cells[d] = size.cells[d];
  kavir::testing::write_deck(dir, "block", plan);
  std::string log;
  if (!kavir::testing::run_ccx(dir, "block", &log)) return {};
  return dir;
}

void ReadStiffness(benchmark::State& state, const Size* size) {
  const fs::path dir = model(*size);
  if (dir.empty()) {
    state.SkipWithError("ccx could not make the model");
    return;
  }
  const std::string sti = (dir / "block.sti").string();
  const auto bytes = fs::file_size(sti);
  kavir::RealDisk disk;
  for (auto _ : state) {
    auto m = kavir::ccx::read_matrix_file(disk, sti);
    benchmark::DoNotOptimize(m.entries.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

void Import(benchmark::State& state, const Size* size, bool full) {
  const fs::path dir = model(*size);
  if (dir.empty()) {
    state.SkipWithError("ccx could not make the model");
    return;
  }
  kavir::ccx::ImportOptions opt;
  opt.job = (dir / "block").string();
  opt.full = full;
  for (auto _ : state) {
    const auto s = kavir::ccx::import_job(opt);
    state.counters["dofs"] = s.model_dofs;
    state.counters["masters"] = static_cast<double>(s.masters.size());
  }
}

const int registered = [] {
  for (const Size& s : kSizes) {
    benchmark::RegisterBenchmark((std::string("ReadStiffness/") + s.name).c_str(), ReadStiffness,
                                 &s)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("Import/") + s.name).c_str(), Import, &s, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((std::string("ImportWithFullModel/") + s.name).c_str(), Import, &s,
                                 true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  return 0;
}();

}  // namespace

BENCHMARK_MAIN();
