#include "driver/kavir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/kninp.h"
#include "modal/modal_check.h"
#include "mujoco/mjcf_run.h"
#include "optimize/outopt.h"
#include "output/knout.h"
#include "records/free_format.h"
#include "records/layout.h"
#include "results/json_result.h"
#include "results/result_files.h"
#include "run/fnme.h"
#include "run/job_file.h"
#include "run/kn1inp.h"
#include "run/own_file.h"

namespace kavir {

double progress_step(int NSTEP, int NVAR, int KIND) {
  // NSTEP is at least 1 after the control record is checked; the guard keeps
  // the division defined for any value.
  double d = 1.0 / (NSTEP + 1 > 0 ? NSTEP + 1 : 1);
  if (NVAR >= 1 && std::abs(KIND) != 1) d /= (NVAR + 1);
  return d;
}

namespace {

// The name of a job file: FILENAME (any name of the job) with the extension;
// "" when no name can be built.
std::string job_file(const ModelStore& S, std::string_view extension) {
  Text120 dir = S.DIRNAME, name = S.FILENAME;
  int built = 0;
  FNME(dir, name, extension, built);
  return built == 0 ? std::string(name.trimmed()) : std::string();
}

// One run of a job at a time: the advisory lock of its control file ("fms",
// else "oma"), held to the end of the run and released by the system when
// the process dies. A second run waits for it, so that the files of two runs
// never mix. Under the lock, the temporary files of runs that died are
// removed. No lock without a control file (the run then only writes its
// failure).
std::unique_ptr<HeldLock> lock_job(const ModelStore& S, Io& io, const std::string& job) {
  std::unique_ptr<HeldLock> held;
  for (const char* ext : {"fms", "oma"}) {
    const std::string name = job_file(S, ext);
    if (name.empty()) return nullptr;
    const auto busy = [&] {
      io.platform.console.message(job + ": waiting for the other run of the job to end (" + name +
                                  " is locked)");
    };
    std::string why;
    held = io.platform.disk.lock(name, busy, &why);
    if (held) break;
  }
  if (held) io.platform.disk.remove_stale_temporaries(std::string(S.DIRNAME.trimmed()));
  return held;
}

// The line that tells the fields of a file written as asterisks: where the
// first is, what it holds, how many there are, and what to do.
std::string asterisk_line(const AsteriskFields& a) {
  std::string text = (a.file.empty() ? std::string("the listing on the screen") : a.file) +
                     ", line " + std::to_string(a.first_line) + ": " + a.quantity + " (" + a.value +
                     ") is too wide for its field and written as asterisks (" +
                     std::to_string(a.fields) + (a.fields == 1 ? " field" : " fields") +
                     " in the file)";
  if (!a.remedy.empty()) text += "; " + a.remedy;
  return text;
}

}  // namespace

int KAVIR(RunData& run, Io& io, LpSolver& solver, StageTimes* times) {
  static const Layout kReturnLine = must_parse("(/,' ( Rueckkehrcode : ',I6,'  )')");
  ModelStore& S = run.S;
  CommonArea& C = run.C;
  Disk& disk = io.platform.disk;
  // For the machine-readable result: where a failed run stopped, and the
  // dynamic check of a successful one.
  RunFailure failure;
  DynamicCheck check;
  nlohmann::json mujoco;  // what became of the MuJoCo model
  bool to_check = false;
  StageTimes spent;
  auto mark = std::chrono::steady_clock::now();
  // Adds the time since the last mark to one part.
  auto lap = [&mark](double& part) {
    const auto now = std::chrono::steady_clock::now();
    part += std::chrono::duration<double>(now - mark).count();
    mark = now;
  };

  // Return code 0.
  C.RETCODE = 0;
  // Job name.
  KN1INP(S.IOUNIT, S.DIRNAME, S.FILENAME, C, io);
  const std::string job = base_name(S.FILENAME.trimmed());
  const std::unique_ptr<HeldLock> lock = lock_job(S, io, job);
  // The return-code file's name; the result files and the MuJoCo model lie
  // beside it. Empty when no name can be built.
  const std::string err_name = job_file(S, "err");
  // Control file and FE data.
  KNINP(S, C, io);
  // The MuJoCo model's name is checked with the MBS files': a file of
  // another program under it ends the run before the fit.
  if (S.STATUS == 0) {
    S.STATUS = check_mujoco_file(io, err_name);
    if (S.STATUS != 0) S.IOUNIT = kUnitMbs;
  }
  lap(spent.read);
  // The progress display starts empty.
  S.PROGRESS = 0.0;
  if (S.STATUS != 0) {
    // A failed input stage: the status itself above 10, else status x unit.
    C.RETCODE = S.STATUS > 10 ? S.STATUS : S.STATUS * S.IOUNIT;
    failure = {"input", S.STATUS, S.IOUNIT};
  } else {
    // Progress step per linear program.
    S.DSTEP = progress_step(S.NSTEP, S.NVAR, S.KIND);
    // Optimization.
    OUTOPT(S, C, solver, io.platform.console);
    io.platform.console.progress_end();
    lap(spent.fit);
    if (S.STATUS != 0) {
      C.RETCODE = 10 * S.STATUS;
      failure = {"optimization", S.STATUS, S.IOUNIT};
    } else {
      // Report and MBS files. The report stage leaves STATUS 0; when an MBS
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
        lap(spent.write);
        check = check_dynamics(S, C);
        lap(spent.check);
        // The lumped model for MuJoCo, replaced with the MBS files.
        mujoco = keep_mujoco_model(io, S, C, job, err_name);
        lap(spent.write);
      }
    }
  }

  // The files of the run replace the old ones only now, each complete, the
  // return-code file last. The old return-code file and result files go
  // first: while the files are replaced there is none, so a return-code file
  // that is there always belongs to the listing beside it.
  if (!err_name.empty())
    for (const char* ext : {"err", "json", "html"}) {
      std::string why;
      const std::string name = with_extension(err_name, ext);
      if (!disk.remove(name, &why))
        io.platform.console.message("cannot remove " + name + ": " + why);
    }
  // The matrix and MBS files of a successful run; a failed run keeps the old
  // ones. One that cannot replace its old file fails the run like one that
  // cannot be written (-4 for the matrix file, -81 for the MBS files). So
  // does a file of another program that took the name of one while the run
  // was going; that is found before any file is put in place, so the run
  // replaces all of them or none.
  std::vector<std::string> replaced;
  if (failure.stage.empty()) {
    const int unit = io.check_replacements();
    if (unit != 0) {
      failure = {"output", unit == kUnitList1 ? -2 : -9, unit};
      C.RETCODE = failure.status * failure.unit;
    }
  }
  if (failure.stage.empty()) {
    const std::string matrix(C.MATNAME.trimmed());
    for (const std::string& name : io.completed()) {
      if (io.replace(name)) {
        replaced.push_back(name);
      } else if (failure.stage.empty()) {
        const int unit = name == matrix ? kUnitList1 : kUnitMbs;
        failure = {"output", unit == kUnitList1 ? -2 : -9, unit};
        C.RETCODE = failure.status * failure.unit;
      }
    }
  } else {
    io.discard_outputs();
  }
  if (!failure.stage.empty()) {
    failure.message = io.failure.message;
    failure.file = io.failure.file;
    failure.line = io.failure.line;
    failure.reason = io.failure.reason;
    // The MBS files this run would have replaced that are still those of an
    // earlier run (a file of another program under such a name is none).
    std::vector<std::string> mbs;
    for (const char* ext : {"dat", "vpr", "mdl"}) mbs.push_back(job_file(S, ext));
    if (!err_name.empty()) mbs.push_back(mjcf_file_name(err_name));
    if (!C.MATNAME.blank()) mbs.emplace_back(C.MATNAME.trimmed());
    for (const std::string& name : mbs) {
      if (name.empty() || std::find(replaced.begin(), replaced.end(), name) != replaced.end())
        continue;
      const ExistingFile old = existing_file(disk, name);
      if (old.present && old.foreign.empty()) failure.earlier_files.push_back(name);
    }
  }

  // Return-code line on the listing.
  LineWriter& listing = io.listing(C);
  for (const auto& line : write_layout(kReturnLine, {C.RETCODE})) listing.write_line(line);
  // Close the listing file: complete, to be replaced below.
  const std::string listing_name = C.LISTUNIT == kUnitListing ? job_file(S, "lst") : "";
  const bool listed = C.LISTUNIT == kUnitListing && io.out[kUnitListing] &&
                      io.out_name[kUnitListing] == listing_name && io.close_out(kUnitListing);
  // The name of the return-code file, and the file.
  const int made =
      create_job_file(io, kUnitReturnCode, S.DIRNAME, S.FILENAME, "err", "return-code file");
  if (made == 0) {
    io.out[kUnitReturnCode]->write_line(FreeLine().num(C.RETCODE).str());
    io.close_out(kUnitReturnCode);
  }
  // The files of the run with fields written as asterisks, of those it puts
  // in place: the listing (or the screen) and the MBS files replaced.
  std::vector<AsteriskFields> asterisks;
  for (const AsteriskFields& a : io.asterisks) {
    const bool in_place = a.file.empty() || (a.file == listing_name && listed) ||
                          std::find(replaced.begin(), replaced.end(), a.file) != replaced.end();
    if (in_place) asterisks.push_back(a);
  }
  // JOB.json and JOB.html beside the return-code file, for every run whose
  // files can be named. They leave the return code as it is.
  if (!err_name.empty()) {
    nlohmann::json result =
        failure.stage.empty()
            ? success_result(S, C, quantity_bands(S, C, S.EPSEND), check, job, C.RETCODE, to_check)
            : failure_result(failure, job, C.RETCODE, C.SOLVER);
    result["asterisks"] = asterisk_list(asterisks);
    if (failure.stage.empty()) result["mujoco"] = mujoco;
    write_result_files(io, err_name, result);
  }
  // The listing, the result files, and last the return-code file.
  // A listing file that could not be written goes: an old one would stand
  // beside this run's return code.
  if (!listing_name.empty() && !(listed && io.replace(listing_name))) {
    std::string why;
    if (!disk.remove(listing_name, &why))
      io.platform.console.message("cannot remove " + listing_name + ": " + why);
  }
  if (!err_name.empty()) {
    io.replace(with_extension(err_name, "json"));
    io.replace(with_extension(err_name, "html"));
    io.replace(err_name);
  }
  // One line on the console for each file with fields written as asterisks:
  // the file is complete and in place, but a program that reads it takes
  // the asterisks for no number.
  for (const AsteriskFields& a : asterisks)
    io.platform.console.message((job.empty() ? "" : job + ": ") + asterisk_line(a));
  // One line on the console for a failed run: the job, what went wrong, and
  // the return code.
  if (C.RETCODE != 0) {
    std::string text = failure_message(failure);
    if (!failure.earlier_files.empty()) {
      std::string names;
      for (const std::string& name : failure.earlier_files)
        names += (names.empty() ? "" : ", ") + name;
      text += "; " + names + (failure.earlier_files.size() == 1 ? " is" : " are") +
              " from an earlier run";
    }
    io.platform.console.message((job.empty() ? "" : job + ": ") + text + " (return code " +
                                std::to_string(C.RETCODE) + ")");
  }
  // Beep.
  io.platform.console.beep();
  lap(spent.write);
  if (times != nullptr) *times = spent;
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
