// Reading the first FE listing of the 50-body job (10 eigenvectors: mass
// summary and a stiffness matrix of order 300, 1.9 MB) as the run reads it,
// against a bare baseline in the same run: the file read in one piece and
// every number in it converted, nothing else. The ratio of the two is what
// the listing readers cost beyond the conversion itself.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "input/fe_listings.h"
#include "job_files.h"
#include "quiet_console.h"
#include "run/io.h"
#include "run/platform.h"

namespace kavir {
namespace {

// The first listing; the step count does not matter for reading.
const std::string& listing_name() {
  static const JobFiles job(10);
  static const std::string name = job.path + "_m.lis";
  return name;
}

// The run's reading: the file opened on its unit, the mass summary and the
// stiffness matrix read through the listing readers.
void BM_ReadFirstListing(benchmark::State& state) {
  const std::string& name = listing_name();
  RealDisk disk;
  QuietConsole console;
  SystemClock clock;
  Platform platform{disk, console, clock, {}};
  auto target = std::make_unique<Vec<double, kMaxTargets>>();
  auto kmat = std::make_unique<Vec<double, kMaxKmat>>();
  double sum = 0.0;
  for (auto _ : state) {
    Io io(platform);
    if (!io.open_existing(kUnitList1, Text120(name))) state.SkipWithError("cannot open");
    double rx = 0, ry = 0, rz = 0;
    if (!read_mass_summary(io, kUnitList1, *target, rx, ry, rz) ||
        !read_stiffness(io, kUnitList1, 300, *kmat, nullptr))
      state.SkipWithError("listing ended early");
    sum += (*kmat)(1) + (*target)(1);
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 1901655);
}

// The baseline: the file in one read, every blank-separated number in it
// converted with from_chars.
void BM_BareBaseline(benchmark::State& state) {
  const std::string& name = listing_name();
  double sum = 0.0;
  long numbers = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) state.SkipWithError("cannot open");
    std::string text;
    char buf[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);
    numbers = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
      while (p < end && (*p == ' ' || *p == '\n' || *p == '\r')) ++p;
      const char* q = p;
      while (q < end && *q != ' ' && *q != '\n' && *q != '\r') ++q;
      double v = 0.0;
      const auto r = std::from_chars(p, q, v);
      if (r.ec == std::errc() && r.ptr == q) {
        sum += v;
        ++numbers;
      }
      p = q;
    }
  }
  benchmark::DoNotOptimize(sum);
  state.counters["numbers"] = static_cast<double>(numbers);
}

BENCHMARK(BM_ReadFirstListing)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_BareBaseline)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
