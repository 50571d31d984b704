// Runs jobs from real files for the end-to-end tests: a temporary folder per
// test process, the whole run driver on the machine's disk, and the truth file
// of a generated job compared item by item with what the run read.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "driver/kavir.h"
#include "job_truth.h"
#include "optimize/glpk_solver.h"
#include "run/platform_memory.h"

namespace kavir::testing {

namespace fs = std::filesystem;

// An empty folder named tag below this process's temporary folder (removed at
// the end of the test program).
fs::path temp_dir(const std::string& tag);

std::string read_file(const fs::path& p);
void write_file(const fs::path& p, const std::string& content);
std::vector<std::string> read_lines(const fs::path& p);
void write_lines(const fs::path& p, const std::vector<std::string>& lines);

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

  int go(const fs::path& dir, const std::string& name);
};

// Compares every item of the truth with the run data (ADD_FAILURE for each
// difference) and the matrix file, when one was written, with the printed
// rows.
void expect_matches_truth(const RunData& run, const genjob::JobTruth& t, const fs::path& dir);

}  // namespace kavir::testing
