// Reading a Nastran punch file of 3,000 grids (18,000 degrees of freedom):
// a stiffness of dense 300x300 blocks on the diagonal (one triangle, IFO 6)
// and a lumped mass, written once by the tests' writer in large field with D
// exponents and in small field with implied exponents. The DMIG reading
// alone, and the whole model (the symmetric matrices and the grids placed by
// the bulk data), each reported in MB/s of the punch file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files.h"
#include "nastran/aset_model.h"
#include "nastran/dmig.h"
#include "nastran_writer.h"
#include "run/platform.h"
#include "temp_dir.h"

namespace kavir {
namespace {

namespace fs = std::filesystem;
using testing::NastranField;

constexpr int kGrids = 3000;
constexpr int kBlockGrids = 50;  // 300 degrees of freedom per block

struct BenchFiles {
  std::string punch, bulk;
  double bytes = 0.0;
};

// The files of one field format, written on first use.
const BenchFiles& files(NastranField field) {
  static std::map<NastranField, BenchFiles> made;
  if (const auto it = made.find(field); it != made.end()) return it->second;
  std::vector<testing::NastranGrid> grids;
  for (int g = 0; g < kGrids; ++g)
    grids.push_back({g + 1, Eigen::Vector3d(0.01 * g, 0.5 * (g % 7), -0.25 * (g % 3)), 0, 0});
  const int n = 6 * kGrids, block = 6 * kBlockGrids;
  std::vector<Eigen::Triplet<double>> k, m;
  k.reserve(static_cast<size_t>(n) * block);
  for (int b = 0; b < n; b += block)
    for (int j = 0; j < block; ++j)
      for (int i = 0; i < block; ++i) {
        const int lo = std::min(i, j), hi = std::max(i, j);
        const double v =
            i == j ? 1.5e7 + 1e3 * i : -1.234567e4 * (1 + (lo * 31 + hi * 17) % 97) / 97.0;
        k.emplace_back(b + i, b + j, v);
      }
  for (int i = 0; i < n; ++i) m.emplace_back(i, i, i % 6 < 3 ? 2.5e-3 : 1.25e-1);
  Eigen::SparseMatrix<double> K(n, n), M(n, n);
  K.setFromTriplets(k.begin(), k.end());
  M.setFromTriplets(m.begin(), m.end());
  const testing::DmigStyle style{field, 6, false, field == NastranField::kLarge};
  BenchFiles f;
  const fs::path dir = testing::temp_dir(field == NastranField::kLarge ? "large" : "small");
  f.punch = (dir / "model.pch").string();
  f.bulk = (dir / "model.bdf").string();
  const std::string text = testing::nastran_dmig("KAAX", grids, {}, K, style) +
                           testing::nastran_dmig("MAAX", grids, {}, M, style);
  testing::write_file(f.punch, text);
  testing::write_file(f.bulk, testing::nastran_bulk(grids, {}, NastranField::kLarge));
  f.bytes = static_cast<double>(text.size());
  return made.emplace(field, f).first->second;
}

NastranField field_of(const benchmark::State& state) {
  return state.range(0) == 0 ? NastranField::kLarge : NastranField::kSmall;
}

void BM_ReadDmig(benchmark::State& state) {
  const BenchFiles& f = files(field_of(state));
  size_t entries = 0;
  RealDisk disk;
  for (auto _ : state) {
    const nastran::DmigSet set = nastran::read_dmig(disk, f.punch, {"KAAX", "MAAX"});
    entries = set.matrices[0].entries.size() + set.matrices[1].entries.size();
    benchmark::DoNotOptimize(set.matrices[0].entries.data());
  }
  state.counters["MB/s"] =
      benchmark::Counter(f.bytes * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB"] = f.bytes * 1e-6;
  state.counters["entries"] = static_cast<double>(entries);
}

void BM_ReadASetModel(benchmark::State& state) {
  const BenchFiles& f = files(field_of(state));
  RealDisk disk;
  for (auto _ : state) {
    const nastran::ASetModel model = nastran::read_aset_model(disk, f.punch, f.bulk);
    benchmark::DoNotOptimize(model.K.nonZeros());
  }
  state.counters["MB/s"] =
      benchmark::Counter(f.bytes * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// Argument 0: large field with D exponents; 1: small field.
BENCHMARK(BM_ReadDmig)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadASetModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
