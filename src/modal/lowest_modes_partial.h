// The lowest eigenpairs of K x = lambda M x by shift-invert Lanczos.
//
// K - sigma M = C C^T, with sigma a little below the lowest eigenvalue, is
// factorised once (over the nonzero 6 x 6 blocks of K where that pays, else
// dense); the Lanczos iteration (Spectra) on (K - sigma M)^-1 M in the M inner
// product finds the largest nu = 1 / (lambda - sigma), which belong to the
// lowest lambda, with a solve by C and C^T per step. The result is then
// checked: every residual K x - lambda M x, the M-orthonormality of the
// vectors, and that no other eigenvalue lies below the last one found (a
// second factorisation, at a shift just above it). At 300 degrees of freedom
// and 10 modes that is two factorisations (each a third of the work of the
// tridiagonal reduction alone, or far less over the blocks of a frame) and
// about 35 solves.
#pragma once

#include <vector>

#include "modal/lowest_modes.h"
#include "modal/lowest_modes_blocks.h"

namespace kavir {

// Whether the partial way pays for order and count: the Lanczos basis must be
// a small part of the order, else the full reduction costs about as much and
// needs no iteration.
bool partial_pays(int order, int count);

// K of order 6 x blocks.size() with finite values, every block positive
// definite, partial_pays(order, count). ok false (with a reason in fault, for
// tests) whenever the result cannot be vouched for: K - sigma M not positive
// definite at either shift tried (K indefinite beyond rounding), no
// convergence, a check of the residuals or of the orthonormality that fails,
// or an eigenvalue missed below the last one found.
Modes partial_modes(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks, int count);

// The checks of a result (vectors of unit modal mass), both unit-free:
// X^T M X equal to the unit matrix within 1e-8, and every residual
// K x - lambda M x, in the norm of M^-1, at most 1e-8 s, s the largest
// K(i,i) / M(i,i). Empty when both hold; else what failed. pattern: the
// nonzero blocks of K, or null for a dense product.
const char* modes_check_fault(const Eigen::MatrixXd& K, const std::vector<Block6>& mass,
                              const BlockPattern* pattern, double s, const Modes& m);

// Whether the modes m (ascending, unit modal mass, each an eigenpair to
// rounding) are all the eigenpairs up to the last eigenvalue of m: no other
// eigenvalue lies below tau = lambda_last + 1e-6 (lambda_last - sigma), sigma
// below every eigenvalue. Counted by an LDL^T factorisation of K - tau M over
// the blocks of pattern, or (pattern null) by a dense Cholesky factorisation of
// K - tau M with the modes of m lifted above zero.
bool modes_complete(const Eigen::MatrixXd& K, const std::vector<Block6>& blocks,
                    const BlockPattern* pattern, const Modes& m, double sigma);

}  // namespace kavir
