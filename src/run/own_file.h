// The files kavir replaces only when it wrote them itself: the generation-3
// data file ("dat") and project file ("vpr"), the generation-4 model file
// ("mdl"), the matrix file ("_c_") and the MuJoCo model ("_mujoco.xml").
// Other programs use these names too
// (an FE program's output or input deck JOB.dat, a project the user saved as
// JOB.vpr); such a file is never replaced.
//
// A file is kavir's when it begins as kavir writes that file:
//   data file     " !", then " !  k a v i r V<version>-Ergebnisse vom   : "
//   model file    " //", then " //  k a v i r V<version> - Ergebnisse vom   : "
//   project file  the whole file: "[OBJ2]", a blank and a name ending in
//                 ".dat", "[TASK]", "Modalanalyse", "EOF"
//   MuJoCo model  "<!-- kavir <version>: the lumped model of job "
//   matrix file   the first row of the stiffness matrix as kavir writes it
//                 (one blank, then 6 to 300 numbers, a multiple of 6, each
//                 in kavir's free-format notation, one blank apart), then
//                 the empty line that follows every row
// The data and model files are told by the stamp line of their header, not
// by its first line alone (" !" and " //" are plain comment lines); the
// project and matrix files have no header, so their whole form is tested.
// Lines may end in LF or CR LF.
//
// An empty file counts as kavir's: it holds nothing that could be lost, and
// earlier versions of kavir, which created the data file when they read the
// control file, left it empty after a run that ended before its output.
#pragma once

#include <string>

#include "run/platform.h"

namespace kavir {

// What the disk holds under the name of a file that kavir writes.
struct ExistingFile {
  // A regular file is there (also behind a link).
  bool present = false;
  // Why it must not be replaced: it is not kavir's own file, or it cannot be
  // read to tell. "" when it may be replaced, also when nothing is there
  // (or no regular file: a device or a pipe is written as it stands, a
  // directory refuses the new file with its own reason).
  std::string foreign;
};

// The file of the name, judged by its extension ("dat", "vpr", "mdl",
// "_c_") or its ending "_mujoco.xml". A name with any other ending is not
// looked at: neither present nor foreign.
ExistingFile existing_file(Disk& disk, const std::string& name);

}  // namespace kavir
