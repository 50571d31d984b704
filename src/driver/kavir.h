// Run driver: calls the stages in their fixed order, forms the return code
// and writes it to the listing and the return-code file, then JOB.json and
// JOB.html.
#pragma once

#include "optimize/lp_solver.h"
#include "run/io.h"
#include "run/model_data.h"
#include "run/platform.h"

namespace kavir {

// Everything one run holds: the model store and the common area, both zeroed
// when the run starts. (The open files are in Io.)
struct RunData {
  ModelStore S;
  CommonArea C;
};

// The run driver: one job from the job name to the return-code file. Writes
// the return code as the last line of the listing and into JOB.err and beeps.
// Returns the return code for callers that want it (the process itself always
// exits with status 0).
// The optimization solves its linear programs with the caller's solver
// (the program's main hands it GLPK; tests can script one).
int KAVIR(Platform& platform, LpSolver& solver);

// Wall-clock seconds of the run's parts, for the benchmarks: reading (job
// name, control file and FE listings), fitting, the dynamic check, and
// writing (report, MBS and matrix files, listing, return-code and result
// files, each put in place).
struct StageTimes {
  double read = 0.0, fit = 0.0, check = 0.0, write = 0.0;
};

// The same run on run data and open files supplied by the caller (tests look
// at the model data after the run); times, when given, receives the split.
int KAVIR(RunData& run, Io& io, LpSolver& solver, StageTimes* times = nullptr);

// Progress step per linear program: 1/(NSTEP+1), divided by NVAR+1 when
// variation passes run and |KIND| is not 1.
double progress_step(int NSTEP, int NVAR, int KIND);

}  // namespace kavir
