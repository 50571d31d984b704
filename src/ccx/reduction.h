// Static (Guyan) condensation of the FE model onto the masters: six degrees
// of freedom per master, the translations of its REF NODE and of its ROT NODE
// (which CalculiX uses for the rotations of the rigid patch).
//
//   K_red = K_mm - K_ms K_ss^-1 K_sm,  T = [I; -K_ss^-1 K_sm],  M_red = T^T M T
#pragma once

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <string>
#include <vector>

#include "ccx/masters.h"
#include "ccx/matrix_files.h"
#include "run/platform.h"

namespace kavir::ccx {

// The matrices of the whole model as CalculiX stored them: the upper
// triangles, with the node and direction of every row.
struct FullModel {
  Eigen::SparseMatrix<double> K, M;  // upper triangles, column-major
  std::vector<DofId> dofs;
  int k_digits = 17;  // the significant digits of K's terms as written
  // Where K's terms are sums of the file's (patches tied by the importer):
  // the bound of |K| those terms carry, upper triangle; empty: |K| itself.
  Eigen::SparseMatrix<double> K_abs;
};

// |K|, or the bound that stands for it (FullModel::K_abs).
Eigen::SparseMatrix<double> stiffness_bound(const FullModel& full);

// Names of the three files for the messages.
struct MatrixNames {
  std::string sti, mas, dof;
};

// Throws ImportError when the matrix file (named file) has another order
// than the degree-of-freedom file has rows.
void check_order(const MatrixFile& m, const std::vector<DofId>& dofs, const std::string& file,
                 const MatrixNames& names);

// Throws ImportError (file and line) when the matrix file does not hold what
// ccx writes: a diagonal term for every row, each entry once, and no negative
// diagonal term. upper: upper_matrix(m). The file is read again from the disk
// only to tell the line of a fault.
void check_entries(Disk& disk, const MatrixFile& m, const Eigen::SparseMatrix<double>& upper,
                   const std::string& file);

// The upper triangle as a sparse matrix of the file's order (zeros left out).
Eigen::SparseMatrix<double> upper_matrix(const MatrixFile& f);

struct Reduced {
  // Order 6 N; master i (0-based) owns rows 6i .. 6i+5: ux, uy, uz of its
  // REF NODE, then rx, ry, rz (the translations of its ROT NODE).
  Eigen::MatrixXd K, M;
  int slaves = 0;  // condensed degrees of freedom
  // The bound of |K|'s part in each term of K (importer::Condensed::bound).
  Eigen::MatrixXd bound;
};

// Throws ImportError when a master's nodes are not among the rows, when
// K_ss cannot be factorised (the masters do not hold the structure) and when
// a master degree of freedom has no stiffness or no mass in the result.
Reduced guyan_reduce(const FullModel& full, const std::vector<Master>& masters,
                     const std::string& dof_name);

// The rows of the masters' degrees of freedom in the model, 6 per master.
std::vector<int> master_rows(const FullModel& full, const std::vector<Master>& masters,
                             const std::string& dof_name);

}  // namespace kavir::ccx
