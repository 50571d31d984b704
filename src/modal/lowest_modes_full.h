// The lowest eigenpairs of K x = lambda M x through a full reduction.
//
// M = L L^T blockwise turns the problem into A y = lambda y with
// A = L^-1 K L^-T; A is reduced to tridiagonal form, all eigenvalues are found
// without vectors, and only the wanted vectors come from inverse iteration on
// the tridiagonal matrix. Needs no iteration that may fail to converge and
// takes any symmetric K, so it is the path every other one falls back to.
#pragma once

#include <vector>

#include "modal/lowest_modes.h"

namespace kavir {

// K of order 6 x blocks.size() with finite values, every block positive
// definite, 0 <= count <= order (lowest_modes checks all of these).
Modes full_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count);

}  // namespace kavir
