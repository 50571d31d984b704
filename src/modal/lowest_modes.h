// The lowest eigenpairs of K x = lambda M x for a block-diagonal mass matrix.
//
// Two ways to the same modes:
// - partial: a shift-invert Lanczos iteration on K - sigma M, sigma just
//   below the lowest eigenvalue, that finds only the wanted modes: one
//   Cholesky factorisation, a few dozen solves with it and the checks of the
//   result (lowest_modes_partial.h);
// - full: the standard form A = L^-1 K L^-T (M = L L^T blockwise) reduced to
//   tridiagonal form, all eigenvalues, the wanted vectors by inverse iteration
//   (lowest_modes_full.h). It takes any symmetric K and needs no iteration
//   that may fail to converge.
// At 50 bodies and 10 modes the full way takes about 6 ms, the partial one
// 0.7 ms on a frame whose K is mostly zero blocks and 3 ms on a condensed K
// (every body coupled to every other). lowest_modes takes the partial way
// where it pays and falls back to the full one whenever the partial way
// cannot vouch for its result.
#pragma once

#include <Eigen/Dense>
#include <string>
#include <vector>

#include "modal/mass_matrix.h"

namespace kavir {

enum class ModesPath { kPartial, kFull };

struct Modes {
  bool ok = false;
  std::string fault;                  // German text when not ok
  Eigen::VectorXd lambda;             // ascending, count values
  Eigen::MatrixXd vectors;            // columns, unit modal mass (x^T M x = 1)
  ModesPath path = ModesPath::kFull;  // the way that gave the modes
};

// K of order 6 x blocks.size(), every block positive definite (else not ok).
// count is cut to the order.
Modes lowest_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count);

// The same through the full reduction only: the reference for comparisons.
Modes lowest_modes_full(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count);

// Which way lowest_modes takes, for the whole process: kPartial (the default,
// with the fallback) or kFull, so that a benchmark or a test can run the
// dynamic check both ways.
void set_modes_path(ModesPath path);

}  // namespace kavir
