#include "import/held_frequency.h"

#include <algorithm>

#include "import/reduced_modes.h"

namespace kavir::importer {

namespace {

using Sparse = Eigen::SparseMatrix<double>;

// The upper triangle's terms among the rows new_row >= 0 (their new numbers).
Sparse slave_block(const Sparse& A, const std::vector<int>& new_row, int order) {
  std::vector<Eigen::Triplet<double>> t;
  t.reserve(static_cast<size_t>(A.nonZeros()));
  for (int c = 0; c < A.outerSize(); ++c)
    for (Sparse::InnerIterator it(A, c); it; ++it) {
      const int r = new_row[static_cast<size_t>(it.row())], k = new_row[static_cast<size_t>(c)];
      if (r >= 0 && k >= 0) t.emplace_back(std::min(r, k), std::max(r, k), it.value());
    }
  Sparse out(order, order);
  out.setFromTriplets(t.begin(), t.end());
  return out;
}

}  // namespace

double held_lowest_eigenvalue(const Sparse& Kfull, const Sparse& Mfull,
                              const std::vector<int>& master_rows, double scale) {
  const size_t n = static_cast<size_t>(Kfull.rows());
  std::vector<int> new_row(n, 0);
  for (int r : master_rows) new_row[static_cast<size_t>(r)] = -1;
  int order = 0;
  for (size_t r = 0; r < n; ++r)
    if (new_row[r] == 0)
      new_row[r] = order++;
    else
      new_row[r] = -1;
  if (order < 3) return -1.0;
  const Sparse K = slave_block(Kfull, new_row, order);
  const Sparse M = slave_block(Mfull, new_row, order);
  // Held masters leave a definite stiffness: a shift a little below zero.
  const ScaledPairs p = whole_model_pairs(K, M, nullptr, 1, -0.01 * scale, scale);
  if (!p.fault.empty() || p.lambda.size() < 1) return -1.0;
  return p.lambda(0);
}

}  // namespace kavir::importer
