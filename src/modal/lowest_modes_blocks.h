// Cholesky factorisation of K - sigma M over the nonzero 6 x 6 blocks of K.
//
// A frame whose every node carries a body couples each body only to the
// bodies it is joined to: most blocks of K are zero. Eliminating the bodies in
// minimum-degree order keeps the fill small, and the factorisation and the
// solves then cost a small part of the dense ones. A condensed K (every body
// coupled to every other) has no zero blocks, and the dense factorisation is
// the faster one there: block_path_pays tells the two apart by the fill.
#pragma once

#include <Eigen/Dense>
#include <utility>
#include <vector>

#include "modal/mass_matrix.h"

namespace kavir {

// The blocks of K that are not zero, and an elimination order of the bodies
// with the blocks of the factor it fills.
struct BlockPattern {
  int bodies = 0;
  std::vector<int> order;  // order[k]: the body eliminated k-th
  // below[k]: the positions i > k (in elimination order) of the nonzero blocks
  // of column k of the factor, ascending
  std::vector<std::vector<int>> below;
  int factor_blocks = 0;  // nonzero blocks of the factor, diagonal included
  // the nonzero blocks (r, c), r >= c, of K itself (body numbers)
  std::vector<std::pair<int, int>> nonzero;
};

// K of order 6 x bodies.
BlockPattern block_pattern(const Eigen::MatrixXd& K);

// Whether factorising over the blocks pays: the factor fills at most half of
// the lower block triangle, and the ordering, cubic in the number of bodies,
// stays cheap. (At 50 bodies the factorisation and 35 solves over the blocks
// take half the time of the dense ones with the factor half full, 0.2 of it
// with a tenth full, and break even at about 80 %.)
bool block_path_pays(const BlockPattern& p);

// The blocks of the factor C of K - sigma M = P C C^T P^T, by position
// (i, k), i >= k, in elimination order.
struct BlockFactor {
  std::vector<Block6> blocks;
  std::vector<int> slot;  // slot[i * bodies + k]: index into blocks, or -1
};

// False when K - sigma M is not positive definite (or a block of the factor is
// not finite).
bool block_cholesky(const BlockPattern& p, const Eigen::MatrixXd& K,
                    const std::vector<Block6>& mass, double sigma, BlockFactor& f);

// The number of eigenvalues of K x = lambda M x below tau (Sylvester's law
// of inertia), from a block LDL^T factorisation of K - tau M over the same
// blocks, each diagonal block factorised with pivoting; -1 when a pivot is
// zero to rounding (tau too close to an eigenvalue of a leading part of the
// matrix to count reliably).
int block_count_below(const BlockPattern& p, const Eigen::MatrixXd& K,
                      const std::vector<Block6>& mass, double tau);

// x := (K - sigma M)^-1 x, x of order 6 x bodies.
void block_solve(const BlockPattern& p, const BlockFactor& f, double* x);

// K X over the nonzero blocks of K.
Eigen::MatrixXd block_times(const BlockPattern& p, const Eigen::MatrixXd& K,
                            const Eigen::MatrixXd& X);

}  // namespace kavir
