#include "input/ansinp.h"

#include <string>
#include <vector>

#include "input/fe_listings.h"
#include "input/knmodi2.h"
#include "input/listing_lines.h"
#include "records/layout.h"
#include "run/fnme.h"
#include "run/job_file.h"

namespace kavir {
namespace {

// A name line of the control file: its first 80 characters.
bool read_name_line(Io& io, Text120& name) {
  static const Layout kName = must_parse("(A80)");
  const LineSource source = [&io](std::string& line) { return io.next_line(kUnitControl, line); };
  std::vector<Field> v;
  if (read_record(kName, source, v) != ReadResult::Ok) return false;
  name.set(v[0].s);
  return true;
}

}  // namespace

void ANSINP(Vec<double, kMaxTargets>& TARGET, Vec<double, kMaxBodies>& POSX,
            Vec<double, kMaxBodies>& POSY, Vec<double, kMaxBodies>& POSZ,
            Mat<double, kMaxEig, kMaxDof>& EIGVEC, double& REFX, double& REFY, double& REFZ,
            Vec<int, kMaxBodies>& NODENO, int& NMASS, int& NEIG, int& KIND, int& STATUS,
            int& IOUNIT, Text120& DIRNAME, Text120& NAME1, Text120& NAME2, Text120& NAME3,
            CommonArea& C, Io& io) {
  const bool modes = NEIG * KIND != 0;
  const bool matrix_file = C.MBSCODE == 1 || C.MBSCODE == -1;
  const int n = 6 * NMASS;

  STATUS = 0;
  // Name lines (IOUNIT is still 1, the control file). The line of each
  // name, for the message when no file name can be built from it.
  const char* const kOrdinal[3] = {"first", "second", "third"};
  Text120* names[3] = {&NAME1, &NAME2, &NAME3};
  int name_line[3] = {0, 0, 0};
  for (int k = 0; k < (modes ? 3 : 2); ++k) {
    if (!read_name_line(io, *names[k])) {
      note_ended(io, kUnitControl,
                 std::string("before the name of the ") + kOrdinal[k] + " FE listing");
      STATUS = 1;
      return;
    }
    name_line[k] = io.line_no[kUnitControl];
  }
  // Open every listing before any data is read. A failed name build leaves
  // IOUNIT at the unit of the listing before it.
  const auto unbuilt = [&](int k) {
    io.note({"no file name can be built from the name of the " + std::string(kOrdinal[k]) +
                 " FE listing in line " + std::to_string(name_line[k]) + " of the control file " +
                 io.in_name[kUnitControl] + ": " + why_unbuilt(DIRNAME, *names[k]),
             io.in_name[kUnitControl], name_line[k], ""});
  };
  IOUNIT = kUnitList1;
  FNME(DIRNAME, NAME1, "lis", STATUS);
  if (STATUS < 0) return unbuilt(0);
  if (!io.open_existing(kUnitList1, NAME1)) {
    STATUS = -IOUNIT;
    return note_not_opened(io, kUnitList1);
  }
  FNME(DIRNAME, NAME2, "lis", STATUS);
  if (STATUS < 0) return unbuilt(1);
  IOUNIT = kUnitList2;
  if (!io.open_existing(kUnitList2, NAME2)) {
    STATUS = -IOUNIT;
    return note_not_opened(io, kUnitList2);
  }
  if (modes) {
    FNME(DIRNAME, NAME3, "lis", STATUS);
    if (STATUS < 0) return unbuilt(2);
    IOUNIT = kUnitList3;
    if (!io.open_existing(kUnitList3, NAME3)) {
      STATUS = -IOUNIT;
      return note_not_opened(io, kUnitList3);
    }
  }
  // First listing. The full rows are held only when the matrix file is
  // wanted, and only for writing it.
  IOUNIT = kUnitList1;
  std::vector<double> full;
  if (matrix_file && n > 0) full.assign(static_cast<size_t>(n) * static_cast<size_t>(n), 0.0);
  bool mass_found = false;
  if (!read_mass_summary(io, kUnitList1, TARGET, REFX, REFY, REFZ, &mass_found)) {
    // A listing that is complete but whose total mass is 0 ends while the
    // reader looks for a nonzero one: say that, not that it was cut.
    note_ended(io, kUnitList1,
               mass_found ? "while reading the mass summary"
                          : "without a nonzero total mass (its TOTAL MASS is 0 or missing)");
    STATUS = 1;
    return;
  }
  int at = 0;
  if (!read_stiffness(io, kUnitList1, n, C.KMAT, matrix_file ? &full : nullptr, &at)) {
    note_ended(io, kUnitList1,
               "while reading row " + std::to_string(at) + " of " + std::to_string(n) +
                   " of the stiffness matrix");
    STATUS = 1;
    return;
  }
  // The matrix file, on unit 2 in place of the first listing, named after
  // it with the extension "_c_".
  if (matrix_file) {
    io.close_in(kUnitList1);
    IOUNIT = kUnitList1;
    // A file of another program under the matrix file's name stays as it
    // is: the stage ends as when the matrix file cannot be created.
    STATUS = check_job_file(io, kUnitList1, DIRNAME, NAME1, "_c_", "matrix file");
    if (STATUS != 0) return;
    STATUS = create_job_file(io, kUnitList1, DIRNAME, NAME1, "_c_", "matrix file");
    if (STATUS == -1) return;
    C.MATNAME = NAME1;
    if (STATUS != 0) return;
    write_matrix_file(*io.out[kUnitList1], n, full);
    // Complete here (it replaces the old matrix file only when the whole run
    // succeeds). A file that could not be written in full counts as one that
    // could not be created (the failure note names it), since the
    // generation-4 model would read a broken matrix.
    if (!io.close_out(kUnitList1)) {
      STATUS = -IOUNIT;
      return;
    }
  }
  // Second listing.
  IOUNIT = kUnitList2;
  if (!read_nodes(io, kUnitList2, NMASS, NODENO, POSX, POSY, POSZ, &at)) {
    note_ended(io, kUnitList2,
               "while reading node " + std::to_string(at) + " of " + std::to_string(NMASS));
    STATUS = 1;
    return;
  }
  // Without eigenvectors to fit the third listing is not read.
  if (!modes) return;
  // Third listing.
  IOUNIT = kUnitList3;
  if (!read_eigenvalues(io, kUnitList3, NEIG, C.OMEGA2)) {
    note_ended(io, kUnitList3, "while reading the eigenvalues");
    STATUS = 1;
    return;
  }
  KNMODI2(C.STIFFINV, NMASS, NEIG, C);
  if (!read_eigenvectors(io, kUnitList3, n, NEIG, EIGVEC, &at)) {
    note_ended(io, kUnitList3,
               at == 0 ? std::string("before the eigenvectors")
                       : "while reading eigenvector " + std::to_string(at) + " of " +
                             std::to_string(NEIG));
    STATUS = 1;
    return;
  }
}

}  // namespace kavir
