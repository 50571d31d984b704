// A DMIG stiffness or mass matrix as a full symmetric sparse matrix: the
// entries of one triangle (or both) of a symmetric matrix (IFO 6), or of a
// square matrix (IFO 1) that must be symmetric.
#pragma once

#include <Eigen/SparseCore>
#include <unordered_map>

#include "nastran/dmig.h"

namespace kavir::nastran {

// The matrix of order 6 * grid_index.size(), with the row of grid g,
// component c at 6 * grid_index.at(g) + c - 1 (every grid of the entries
// must be in grid_index). An entry given twice -- in both triangles, or at
// one place -- must agree with its twin, and a square matrix must be
// symmetric, both to the round-off of the values: half a unit of the last
// digit written of each (none for a value of fewer than four digits, which
// is taken as exact), plus 64 n eps times the scale of the entry (its own
// size or sqrt(|K_ii K_jj|), whichever is larger). Twins are averaged.
// Throws ImportError (file and line of both entries) otherwise. rounding,
// when given, receives how far each term may lie from the number it was
// printed from (half a unit of its last digit; 0 for an exact value), in
// the same places.
Eigen::SparseMatrix<double> symmetric_matrix(const DmigMatrix& m, const FileList& files,
                                             const std::unordered_map<int, int>& grid_index,
                                             Eigen::SparseMatrix<double>* rounding = nullptr);

}  // namespace kavir::nastran
