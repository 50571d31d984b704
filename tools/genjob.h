// Test-job generator: writes the input files of one job (control file and the
// three FE result listings) for a steel frame with a known lumped model, and
// a truth file with every value the program's input stage must read from
// them (see job_truth.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace genjob {

struct JobPlan {
  std::string name = "job";  // job name: a letter, then letters, digits, '_' or '-'
  int nmass = 12;            // bodies (nodes) in the listings, 1..50
  int neig = 4;              // eigenpairs in the listings, 0..10 and at most 6 x nmass
  std::uint64_t seed = 1;

  // Counts written into the control record instead of nmass and neig, for
  // jobs that test the program's failures (e.g. 51 bodies).
  std::optional<int> record_nmass = std::nullopt;
  std::optional<int> record_neig = std::nullopt;

  // The control record. norm 0 also has the eigenvectors written with unit
  // modal mass; any other value has them scaled to a largest component of 1.
  int kind = 2, nvar = 0, nstep = 10, norm = 0, fecode = 0, mbscode = -1, objfun = 0, modpar = 0;
  double eps0 = 1.0, minmass = 1.0, sample = 0.0;
  double shape_v = 0.5;   // shape parameter as written (v; the program uses 1/v)
  double stiff_v = 0.01;  // stiffness parameter as written

  std::string control_ext = "fms";  // "fms" or "oma"
  bool noise = true;                // titles, page headers, blank lines, decoys
  // Name lines with a Windows directory and the extension "out"
  // (D:\ansys\work\NAME_m.out); the files on disk are NAME_m.lis all the same.
  bool windows_names = false;

  // Unit system of the files (units.h): masses times mass_factor, lengths
  // times length_factor; moment_factor moves the own moments against m L^2.
  double mass_factor = 1.0, length_factor = 1.0, moment_factor = 1.0;
};

// Checks the plan; false with a reason when it cannot be generated.
bool check_plan(const JobPlan& plan, std::string* error);

// Writes NAME.fms (or .oma), NAME_m.lis, NAME_n.lis, NAME_e.lis (only with
// eigenpairs) and NAME.truth into dir (created when missing).
bool generate_job(const JobPlan& plan, const std::string& dir, std::string* error);

}  // namespace genjob
