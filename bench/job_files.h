// The 50-body job of the benchmarks (10 eigenvectors, KIND 2, seed 7) as
// files in a temporary folder, written once per benchmark program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "genjob.h"
#include "temp_dir.h"

namespace kavir {

struct JobFiles {
  testing::TempDir dir;
  std::string path;  // the job as a command-line argument names it: DIR/bench
  explicit JobFiles(int nstep) {
    genjob::JobPlan plan;
    plan.name = "bench";
    plan.nmass = 50;
    plan.neig = 10;
    plan.seed = 7;
    plan.kind = 2;
    plan.nstep = nstep;
    std::string error;
    if (!genjob::generate_job(plan, dir.path.string(), &error)) {
      std::fprintf(stderr, "cannot generate the job: %s\n", error.c_str());
      std::exit(1);
    }
    path = dir / "bench";
  }
};

}  // namespace kavir
