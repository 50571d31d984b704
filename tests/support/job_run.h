// A whole run of a job from real files: the run driver on the machine's disk
// with a fixed clock, the console kept in memory, and GLPK or a scripted
// solver for the fit.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "driver/kavir.h"
#include "optimize/glpk_solver.h"
#include "run/platform_memory.h"

namespace kavir::testing {

// One whole run of the job dir/name (given as the command-line argument) on
// the real disk; the run data stay for inspection.
struct JobRun {
  RealDisk disk;
  MemoryConsole console;
  FixedClock clock;
  GlpkSolver glpk;
  LpSolver* solver = &glpk;  // a test may put a scripted one here
  std::unique_ptr<RunData> run = std::make_unique<RunData>();
  int rc = 0;

  int go(const std::filesystem::path& dir, const std::string& name);
};

}  // namespace kavir::testing
