#include "input/kninp.h"

#include <cmath>
#include <span>
#include <string>

#include "input/ansinp.h"
#include "input/band_matrix.h"
#include "input/control_record.h"
#include "input/listing_lines.h"
#include "records/free_format.h"
#include "run/fnme.h"
#include "run/job_file.h"

namespace kavir {
namespace {

// Modal-mass targets computed from the stiffness matrix: TARGET(10+k) =
// (v_k . K v_k) / OMEGA2(k). The quotient needs a positive eigenvalue: a rigid-
// body mode (0) or a negative value would give an infinite, NaN or negative
// modal mass, so such an eigenvalue ends the stage as unreadable data of the
// third listing (STATUS 1, IOUNIT 4), with a message naming the eigenvector.
// False in that case.
bool computed_modal_masses(ModelStore& S, CommonArea& C, Io& io, const Text120& listing3) {
  const int n = 6 * S.NMASS;
  // With FECODE not 0 no eigenvalue listing was read and every eigenvalue is 0.
  const std::string source = listing3.blank()
                                 ? std::string("the job (no FE listing read)")
                                 : "the third FE listing " + std::string(listing3.trimmed());
  for (int k = 1; k <= S.NEIG; ++k) {
    if (!(C.OMEGA2(k) > 0.0)) {
      io.note({"eigenvector " + std::to_string(k) + " of " + source + " has the eigenvalue " +
                   free_real(C.OMEGA2(k)) + ", not above 0: its modal mass cannot be formed",
               std::string(listing3.trimmed()), 0, ""});
      S.STATUS = 1;
      S.IOUNIT = kUnitList3;
      return false;
    }
  }
  // Eigenvector k's components 1..n, then eigenvector k+1's: element
  // (k-1) n + j is EIGVEC(k, j).
  Vec<double, kMaxEig * kMaxDof> packed;
  Vec<double, kMaxDof> work;
  for (int k = 1; k <= S.NEIG; ++k)
    for (int j = 1; j <= n; ++j) packed((k - 1) * n + j) = S.EIGVEC(k, j);
  VTCV(packed.a, work.a, std::span<double>(&S.TARGET(11), kMaxEig), C.KMAT.a, n, n, S.NEIG);
  for (int k = 1; k <= S.NEIG; ++k) {
    S.TARGET(10 + k) /= C.OMEGA2(k);
    // Components and stiffnesses near the range of a double can overflow the
    // quadratic form; such a modal mass is refused like a zero eigenvalue.
    if (!std::isfinite(S.TARGET(10 + k))) {
      io.note({"the modal mass of eigenvector " + std::to_string(k) + " of " + source +
                   " exceeds the range of a double",
               std::string(listing3.trimmed()), 0, ""});
      S.STATUS = 1;
      S.IOUNIT = kUnitList3;
      return false;
    }
  }
  return true;
}

}  // namespace

void KNINP(ModelStore& S, CommonArea& C, Io& io) {
  S.STATUS = 0;
  C.MODPAR = 0;
  // Control-file name; an unusable job name ends the stage with -1 and
  // IOUNIT left as the job-name stage set it (6 or 7).
  FNME(S.DIRNAME, S.FILENAME, "fms", S.STATUS);
  if (S.STATUS < 0) {
    // The job name is the directory part and the name part together.
    const std::string job = std::string(S.DIRNAME.trimmed()) + std::string(S.FILENAME.trimmed());
    io.note({job.empty()          ? "no file name can be built: the job name is empty"
             : S.FILENAME.blank() ? "no file name can be built from the job name \"" + job +
                                        "\": it ends with a directory separator"
                                  : "no file name can be built from the job name: " +
                                        why_unbuilt(S.DIRNAME, S.FILENAME),
             "", 0, ""});
    return;
  }
  // Open the control file, "fms" first, else "oma".
  S.IOUNIT = kUnitControl;
  if (!io.open_existing(kUnitControl, S.FILENAME)) {
    const std::string fms = io.in_name[kUnitControl], fms_error = io.in_error[kUnitControl];
    FNME(S.DIRNAME, S.FILENAME, "oma", S.STATUS);
    if (S.STATUS < 0) return;
    S.IOUNIT = kUnitControl;
    if (!io.open_existing(kUnitControl, S.FILENAME)) {
      S.STATUS = -S.IOUNIT;
      const std::string& oma_error = io.in_error[kUnitControl];
      const std::string why = fms_error == oma_error ? fms_error
                                                     : fms_error + " (" + io.in_name[kUnitControl] +
                                                           ": " + oma_error + ")";
      io.note(
          {"cannot open the control file " + fms + " or " + io.in_name[kUnitControl] + ": " + why,
           fms, 0, fms_error});
      return;
    }
  }
  // The control record: the first line that reads in its layout.
  if (!read_control_record(io, S, C)) {
    note_ended(io, kUnitControl, "before a readable control record (10I4,5E8.0)");
    S.STATUS = S.IOUNIT;
    return;
  }
  // Too many bodies or eigenvectors. The message goes only to a screen
  // listing; with a listing file the return code tells.
  const bool too_many_bodies = S.NMASS > kMaxBodies;
  const bool too_many_eig = S.NEIG > kMaxEig;
  if (too_many_bodies || too_many_eig) {
    if (C.LISTUNIT == kUnitScreen)
      io.screen().write_line(FreeLine().text(" Zu viele Koerper oder Frequenzen ").str());
    // The status names the count that is out of range (20 bodies with 12
    // eigenvectors give 12, not the 20 bodies that are allowed); when both
    // are, the larger of them.
    if (too_many_bodies && too_many_eig)
      S.STATUS = S.NMASS > S.NEIG ? S.NMASS : S.NEIG;
    else
      S.STATUS = too_many_bodies ? S.NMASS : S.NEIG;
    const std::string bodies = std::to_string(S.NMASS) + " bodies (at most 50)";
    const std::string eig = std::to_string(S.NEIG) + " eigenvectors (at most 10)";
    const int line = io.line_no[kUnitControl];
    io.note({"the control record in line " + std::to_string(line) + " of the control file " +
                 io.in_name[kUnitControl] + " asks for " +
                 (too_many_bodies && too_many_eig ? bodies + " and " + eig
                  : too_many_bodies               ? bodies
                                                  : eig),
             io.in_name[kUnitControl], line, ""});
    return;
  }
  // A negative count names no bodies or eigenvectors. The listings are then
  // read as for a count of 0, so that no loop runs backwards and no index
  // falls below 1; the count itself is kept, and the optimization refuses a
  // run without bodies or with a negative count (return code -100) instead of
  // reporting an empty model as a success.
  const bool counts_usable = S.NMASS >= 0 && S.NEIG >= 0;
  int nbodies = S.NMASS > 0 ? S.NMASS : 0;
  int neig = S.NEIG > 0 ? S.NEIG : 0;
  // Defaults for the parameters out of range.
  check_parameters(S, C);
  // The FE result listings. Node positions in the FE model's frame and the
  // listings' names are work data of this stage.
  Vec<double, kMaxBodies> POSX, POSY, POSZ;
  Text120 NAME1, NAME2, NAME3;
  if (C.FECODE == 0) {
    ANSINP(S.TARGET, POSX, POSY, POSZ, S.EIGVEC, S.REFX, S.REFY, S.REFZ, S.NODENO, nbodies, neig,
           S.KIND, S.STATUS, S.IOUNIT, S.DIRNAME, NAME1, NAME2, NAME3, C, io);
    if (S.STATUS != 0) return;
  }
  // The control file is read to its end.
  io.close_in(kUnitControl);
  // Node coordinates relative to the reference point. Coordinates near
  // the range of a double can overflow the difference; such a node is
  // refused as unreadable data of the node listing (STATUS 1, IOUNIT 3).
  for (int i = 1; i <= S.NMASS; ++i) {
    S.NODEX(i) = POSX(i) - S.REFX;
    S.NODEY(i) = POSY(i) - S.REFY;
    S.NODEZ(i) = POSZ(i) - S.REFZ;
    if (!std::isfinite(S.NODEX(i)) || !std::isfinite(S.NODEY(i)) || !std::isfinite(S.NODEZ(i))) {
      io.note({"node " + std::to_string(S.NODENO(i)) + " of the second FE listing " +
                   std::string(NAME2.trimmed()) +
                   " lies beyond the range of a double from the centre of mass",
               std::string(NAME2.trimmed()), 0, ""});
      S.STATUS = 1;
      S.IOUNIT = kUnitList2;
      return;
    }
  }
  // Modal-mass targets: 1.0 for eigenvectors of unit modal mass, else
  // computed from the stiffness matrix.
  if (C.NORM == 0) {
    for (int k = 1; k <= S.NEIG; ++k) S.TARGET(10 + k) = 1.0;
  } else if (S.NEIG * S.KIND != 0 && counts_usable) {
    if (!computed_modal_masses(S, C, io, NAME3)) return;
  }
  // The generation-3 data file, created here and left open on unit 9 for
  // its writer; FILENAME keeps the control file's name. First every MBS
  // file the run will write is checked: a file of another program under the
  // name of one (an FE program's JOB.dat) stays as it is, and the stage ends
  // as when that file cannot be created, before the fit and before any MBS
  // file is written.
  const bool gen3 = C.MBSCODE == 0 || C.MBSCODE == -1;
  const bool gen4 = C.MBSCODE == 1 || C.MBSCODE == -1;
  struct MbsFile {
    bool wanted;
    const char* extension;
    const char* what;
  };
  const MbsFile mbs_files[] = {{gen3, "dat", "MBS data file"},
                               {gen3, "vpr", "MBS project file"},
                               {gen4, "mdl", "MBS model file"}};
  for (const MbsFile& f : mbs_files) {
    if (!f.wanted) continue;
    S.STATUS = check_job_file(io, kUnitMbs, S.DIRNAME, S.FILENAME, f.extension, f.what);
    if (S.STATUS != 0) {
      S.IOUNIT = kUnitMbs;
      return;
    }
  }
  if (gen3) {
    Text120 data_name = S.FILENAME;
    S.STATUS = create_job_file(io, kUnitMbs, S.DIRNAME, data_name, "dat", "MBS data file");
    if (S.STATUS == -1) return;
    S.IOUNIT = kUnitMbs;
    if (S.STATUS != 0) return;
  }
}

}  // namespace kavir
