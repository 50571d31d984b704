// Bases of earlier solves, found again by their bounds.
//
// The passes of the optimization stage solve LPs for the same sequence of
// band parameters as long as the bisection takes the same turns, so the
// bounds of a solve often equal those of a solve in the previous pass
// exactly, while the matrix and the cost vector have changed only a little.
// The basis that solve ended with is then a far better start than the basis
// of the previous solve of the same pass, which belongs to another eps.
#pragma once

#include <vector>

#include "optimize/lp_data.h"

namespace kavir {

struct StoredBasis {
  std::vector<double> lo, hi;           // BL/BU(1..n + nclin) of the solve
  std::vector<int> row_stat, col_stat;  // GLPK statuses (entry 0 unused)
  // Simplex iterations the solve needed when it last started from the basis
  // of the solve before it.
  long warm_iterations = 0;
};

struct BasisStore {
  std::vector<StoredBasis> entries;  // at most kMaxStoredBases, oldest first
};

// More than a pass has solves with the largest step counts in use.
constexpr size_t kMaxStoredBases = 64;

// The stored basis for exactly these bounds, or null.
const StoredBasis* find_basis(const BasisStore& store, int count, const BoundVec& BL,
                              const BoundVec& BU);

// Stores (or replaces) the basis for these bounds; the oldest entry goes
// when the store is full. warm_iterations < 0 keeps the entry's count.
void keep_basis(BasisStore& store, int count, const BoundVec& BL, const BoundVec& BU,
                const std::vector<int>& row_stat, const std::vector<int>& col_stat,
                long warm_iterations);

}  // namespace kavir
