// The matrices CalculiX writes with *FREQUENCY,SOLVER=MATRIXSTORAGE: the
// upper triangles of stiffness (JOB.sti) and mass (JOB.mas), and the degree
// of freedom of each matrix row (JOB.dof).
#pragma once

#include <string>
#include <vector>

#include "run/platform.h"

namespace kavir::ccx {

struct MatrixEntry {
  int row = 0, col = 0;  // 1-based, row <= col
  double value = 0.0;
};

struct MatrixFile {
  int order = 0;  // the largest index seen
  // The fewest significant digits of a value that is not zero (ccx writes
  // 14): the precision of the matrix's terms.
  int digits = 17;
  std::vector<MatrixEntry> entries;
};

// JOB.sti, JOB.mas: lines "row col value", file order kept. Throws
// ImportError (file and line) on a missing or empty file, a failed read, a
// malformed line, an index below 1, an entry below the diagonal, a value
// that is not a finite double and a last line without its line end.
MatrixFile read_matrix_file(Disk& disk, const std::string& file);

struct DofId {
  int node = 0;
  int dir = 0;  // 1..3
};

// JOB.dof: one "node.direction" per matrix row, e.g. "101.3". Throws
// ImportError (file and line) on a missing or empty file, a failed read, a
// malformed line, a direction outside 1..3, a node below 1 and a last line
// without its line end. A line may repeat (the rows of a shell's expanded
// nodes carry the shell node's number).
std::vector<DofId> read_dof_file(Disk& disk, const std::string& file);

}  // namespace kavir::ccx
