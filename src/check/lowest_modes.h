// The lowest eigenpairs of K x = lambda M x for a block-diagonal mass matrix.
//
// M = L L^T blockwise turns the problem into A y = lambda y with
// A = L^-1 K L^-T; A is reduced to tridiagonal form, all eigenvalues are found
// without vectors, and only the wanted vectors come from inverse iteration on
// the tridiagonal matrix. This costs a fraction of a full decomposition with
// vectors, which dominates at 300 degrees of freedom.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "check/mass_matrix.h"

namespace kavir {

struct Modes {
  bool ok = false;
  std::string fault;        // German text when not ok
  Eigen::VectorXd lambda;   // ascending, count values
  Eigen::MatrixXd vectors;  // columns, unit modal mass (x^T M x = 1)
};

// K of order 6 x blocks.size(), every block positive definite (else not ok).
// count is cut to the order.
Modes lowest_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count);

}  // namespace kavir
