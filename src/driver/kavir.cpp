#include "driver/kavir.h"

#include <cstdlib>
#include <memory>

#include "check/json_result.h"
#include "check/modal_check.h"
#include "check/result_files.h"
#include "input/kninp.h"
#include "optimize/outopt.h"
#include "output/knout.h"
#include "records/free_format.h"
#include "records/layout.h"
#include "run/job_file.h"
#include "run/kn1inp.h"

namespace kavir {

double progress_step(int NSTEP, int NVAR, int KIND) {
  // NSTEP is at least 1 after the control record is checked; the guard keeps
  // the division defined for any value.
  double d = 1.0 / (NSTEP + 1 > 0 ? NSTEP + 1 : 1);
  if (NVAR >= 1 && std::abs(KIND) != 1) d /= (NVAR + 1);
  return d;
}

int KAVIR(RunData& run, Io& io, LpSolver& solver) {
  static const Layout kReturnLine = must_parse("(/,' ( Rueckkehrcode : ',I6,'  )')");
  ModelStore& S = run.S;
  CommonArea& C = run.C;
  // For the machine-readable result: where a failed run stopped, and the
  // dynamic check of a successful one.
  RunFailure failure;
  DynamicCheck check;
  bool to_check = false;

  // 1. Return code 0.
  C.RETCODE = 0;
  // 2. Job name.
  KN1INP(S.IOUNIT, S.DIRNAME, S.FILENAME, C, io);
  // 3. Control file and FE data.
  KNINP(S, C, io);
  // 4.
  S.PROGRESS = 0.0;
  if (S.STATUS != 0) {
    // 5. A failed input stage: the status itself above 10, else status x unit.
    C.RETCODE = S.STATUS > 10 ? S.STATUS : S.STATUS * S.IOUNIT;
    failure = {"input", S.STATUS, S.IOUNIT};
  } else {
    // 6. Progress step per linear program.
    S.DSTEP = progress_step(S.NSTEP, S.NVAR, S.KIND);
    // 7. Optimization.
    OUTOPT(S, C, solver, io.platform.console);
    io.platform.console.progress_end();
    if (S.STATUS != 0) {
      C.RETCODE = 10 * S.STATUS;
      failure = {"optimization", S.STATUS, S.IOUNIT};
    } else {
      // 8. Report and MBS files. The report stage leaves STATUS 0; when an MBS
      // file on unit 9 cannot be created it sets STATUS and IOUNIT so that the
      // run does not end with return code 0 and missing files (-9 x 9 = -81).
      to_check = C.RETCODE == kRetcodeReview;
      KNOUT(S, C, io);
      if (S.STATUS != 0) {
        C.RETCODE = S.STATUS * S.IOUNIT;
        failure = {"output", S.STATUS, S.IOUNIT};
      } else {
        // The fitted model against the FE eigenpairs, with the moments of
        // inertia as the MBS files got them.
        check = check_dynamics(S, C);
      }
    }
  }
  // 9. Return-code line on the listing.
  LineWriter& listing = io.listing(C);
  for (const auto& line : write_layout(kReturnLine, {C.RETCODE})) listing.write_line(line);
  // 10. Close the listing file.
  if (C.LISTUNIT == kUnitListing) io.close_out(kUnitListing);
  // 11.-12. Name of the return-code file, and the file.
  const int made =
      create_job_file(io, kUnitReturnCode, S.DIRNAME, S.FILENAME, "err", "return-code file");
  if (made == 0) {
    io.out[kUnitReturnCode]->write_line(FreeLine().num(C.RETCODE).str());
    io.close_out(kUnitReturnCode);
  }
  const int result = made == -1 ? -1 : 0;  // the name could be built
  // JOB.json and JOB.html beside the return-code file, for every run whose
  // files can be named. They leave the return code as it is.
  if (result == 0) {
    const std::string err_name(S.FILENAME.trimmed());
    const std::string job = base_name(err_name);
    write_result_files(io.platform, err_name,
                       failure.stage.empty() ? success_result(S, C, check, job, C.RETCODE, to_check)
                                             : failure_result(failure, job, C.RETCODE, C.SOLVER));
  }
  // 13. Beep.
  io.platform.console.beep();
  return C.RETCODE;
}

int KAVIR(Platform& platform, LpSolver& solver) {
  // The model store holds the packed stiffness matrix (46000 values): keep it
  // off the stack.
  auto run = std::make_unique<RunData>();
  Io io(platform);
  return KAVIR(*run, io, solver);
}

}  // namespace kavir
