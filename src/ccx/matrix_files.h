// The matrices CalculiX writes with *FREQUENCY,SOLVER=MATRIXSTORAGE: the
// upper triangles of stiffness (JOB.sti) and mass (JOB.mas), and the degree
// of freedom of each matrix row (JOB.dof).
#pragma once

#include <filesystem>
#include <vector>

namespace kavir::ccx {

struct MatrixEntry {
  int row = 0, col = 0;  // 1-based, row <= col
  double value = 0.0;
};

struct MatrixFile {
  int order = 0;  // the largest index seen
  std::vector<MatrixEntry> entries;
};

// JOB.sti, JOB.mas: lines "row col value", file order kept. Throws
// ImportError (file and line) on a missing or empty file, a malformed line,
// an index below 1, an entry below the diagonal and a value that is not a
// finite double.
MatrixFile read_matrix_file(const std::filesystem::path& file);

struct DofId {
  int node = 0;
  int dir = 0;  // 1..3
};

// JOB.dof: one "node.direction" per matrix row, e.g. "101.3". Throws
// ImportError (file and line) on a missing or empty file, a malformed line,
// a direction outside 1..3 and a node below 1. A line may repeat (the rows
// of a shell's expanded nodes carry the shell node's number).
std::vector<DofId> read_dof_file(const std::filesystem::path& file);

}  // namespace kavir::ccx
