// The lowest eigenvalue of the model with its masters held: the slaves'
// own lowest mode. A condensed model is good up to about half its frequency.
#pragma once

#include <Eigen/Sparse>
#include <vector>

namespace kavir::importer {

// K, M: upper triangles, with the masters' rows master_rows; scale: the size
// of the eigenvalues sought (e.g. the condensed model's lowest elastic one).
// Returns omega^2, or -1 when it was not found (no slave, or the iteration
// failed).
double held_lowest_eigenvalue(const Eigen::SparseMatrix<double>& K,
                              const Eigen::SparseMatrix<double>& M,
                              const std::vector<int>& master_rows, double scale);

}  // namespace kavir::importer
