// The output stage on 50 bodies: the report, the generation-3 data file (the
// packed stiffness matrix of 45,150 values in fixed columns) and the
// generation-4 model, written to files in memory, so that only the forming
// of the lines is measured (the lines go nowhere).
//   BM_WriteOutput           the bodies as a fit leaves them: every field fits
//   BM_WriteOutputAsterisks  every node 10,000 mm and more from the origin:
//                            the positions overflow their fields in the
//                            report and in the data file
#include <benchmark/benchmark.h>

#include "output/knout.h"
#include "output_fixture.h"
#include "run/io.h"

namespace kavir {
namespace {

// A file that takes its lines and keeps none.
class NullWriter : public LineWriter {
 public:
  void write_line(std::string_view line) override { benchmark::DoNotOptimize(line.data()); }
  bool finish(std::string*) override { return true; }
  bool close(std::string*) override { return true; }
  void discard() override {}
};

// The memory disk with files that keep nothing.
class NullDisk : public MemoryDisk {
 public:
  std::unique_ptr<LineWriter> create(const std::string&, std::string*) override {
    return std::make_unique<NullWriter>();
  }
};

void write_output(benchmark::State& state, double shift) {
  testing::OutputRun r(50);
  for (int i = 1; i <= 50; ++i) r.S->NODEX(i) += shift;
  NullDisk disk;
  Platform p{disk, r.console, r.clock, r.args};
  for (auto _ : state) {
    r.console.screen.clear();
    Io io(p);
    io.create(kUnitMbs, Text120("C:\\w\\beam.dat"));
    KNOUT(*r.S, *r.C, io);
    io.replace_all();
  }
}

void BM_WriteOutput(benchmark::State& state) {
  write_output(state, 0.0);
}
BENCHMARK(BM_WriteOutput)->Unit(benchmark::kMillisecond);

void BM_WriteOutputAsterisks(benchmark::State& state) {
  write_output(state, 12345.0);
}
BENCHMARK(BM_WriteOutputAsterisks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kavir

BENCHMARK_MAIN();
