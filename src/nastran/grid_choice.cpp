#include "nastran/grid_choice.h"

#include <algorithm>

#include "import/guyan.h"
#include "import/id_ranges.h"
#include "import/reduced_modes.h"
#include "nastran/import_error.h"
#include "nastran/master_grids.h"

namespace kavir::nastran {

namespace {

using Sparse = Eigen::SparseMatrix<double>;

Sparse upper(const Sparse& A) {
  return A.triangularView<Eigen::Upper>();
}

}  // namespace

bool auto_masters(const std::string& list, int& count) {
  std::string fault;
  const bool chosen = importer::auto_masters(list, kMaxMasters, count, fault);
  if (!fault.empty()) throw ImportError(fault);
  return chosen;
}

GridChoice choose_grids(const ASetModel& aset, const Sparse& E, int count, int dense_limit) {
  const int grids = static_cast<int>(aset.grids.size());
  if (count > grids)
    throw ImportError("--masters auto:" + std::to_string(count) +
                      " asks for more masters than the " + std::to_string(grids) +
                      " grids of the a-set");
  // In the sampling's order, which the choice tries as one of its sets.
  const std::vector<int> pool_index =
      importer::spread_order(aset.positions, {}, std::max(importer::kPoolSize, count));

  // The a-set condensed onto the pool's grids (the a-set itself when the pool
  // holds them all).
  importer::MasterPool pool;
  std::vector<int> rows;
  for (size_t i = 0; i < pool_index.size(); ++i) {
    importer::PoolMaster pm;
    for (int c = 0; c < 6; ++c) {
      pm.rows.push_back(static_cast<int>(6 * i) + c);
      rows.push_back(6 * pool_index[i] + c);
    }
    pm.follows = Eigen::MatrixXd::Identity(6, 6);
    pool.masters.push_back(std::move(pm));
  }
  const Sparse K = upper(aset.K), M = upper(aset.M);
  if (static_cast<int>(pool_index.size()) == grids) {
    pool.K = Eigen::MatrixXd(aset.K);
    pool.M = Eigen::MatrixXd(aset.M);
  } else {
    importer::Condensed c = importer::guyan_condense(
        K, M, rows,
        [&](int row) {
          return "grid " + std::to_string(aset.grids[static_cast<size_t>(row / 6)]) +
                 " component " + std::to_string(row % 6 + 1);
        },
        nullptr, false);
    pool.K = std::move(c.K);
    pool.M = std::move(c.M);
  }

  // The reference: the a-set's own lowest pairs.
  GridChoice out;
  importer::ScaledPairs pairs;
  if (aset.K.rows() <= dense_limit) {
    pairs = importer::lowest_pairs_dense(Eigen::MatrixXd(aset.K), Eigen::MatrixXd(aset.M),
                                         Eigen::MatrixXd(Sparse(E.selfadjointView<Eigen::Upper>())),
                                         static_cast<int>(aset.K.rows()), 12);
  } else {
    // The pool's pairs set the shift; the rounding of its own terms is bound
    // enough for that.
    const Eigen::MatrixXd pe = pool.K.cwiseAbs() * importer::relative_rounding(12);
    const importer::ScaledPairs cond =
        importer::lowest_pairs_dense(pool.K, pool.M, pe, static_cast<int>(pool.K.rows()), 3);
    pairs = importer::whole_pairs_above(K, M, E, cond, importer::kComparedModes + 1);
  }
  if (!pairs.fault.empty())
    throw ImportError("no masters can be chosen: the a-set's lowest eigenpairs are not found (" +
                      pairs.fault + ")");
  out.reference = importer::reference_of(pairs, "a-set");
  const importer::PoolChoice pick =
      importer::choose_from_pool(pool, out.reference, count, kMaxMasters);
  if (pick.set.empty())
    throw ImportError("no set of masters from the " + std::to_string(pool_index.size()) +
                      " grids spread over the a-set holds it");
  out.quality = pick.quality;
  out.met = pick.met;
  out.pool = static_cast<int>(pool_index.size());
  for (int b : pick.set)
    out.grids.push_back(aset.grids[static_cast<size_t>(pool_index[static_cast<size_t>(b)])]);
  std::sort(out.grids.begin(), out.grids.end());
  return out;
}

}  // namespace kavir::nastran
