/*
 * Joins the stiffness and mass entries of a punch file with the grids of the bulk data into one
 * model in basic coordinates. make_aset_model first records which components each grid has in the
 * two matrices, then refuses grids that are incomplete, constrained or without a card. The sorted
 * grid ids fix the row order shared by positions, K, M and the rounding bound. Grids with their
 * own displacement system are turned into basic last, on the assembled matrices.
 */
#include "nastran/aset_model.h"

#include <algorithm>
#include <unordered_map>

#include "nastran/coord_systems.h"
#include "nastran/import_error.h"
#include "nastran/numbers.h"
#include "nastran/symmetric_matrix.h"

namespace kavir::nastran {
namespace {

constexpr unsigned kAllSix = 0x7e;  // bits 1..6

// The components of a grid in the matrices, and its first entry there.
struct GridUse {
  // Bit c stands for component c, so components 1, 2 and 3 give 0x0e; bit 0 stays clear.
  unsigned comps = 0;
  unsigned in_k = 0, in_m = 0;  // the same, per matrix
  // Points into the DmigSet, which must outlive it. The stiffness entries are walked first, so a
  // grid found in both matrices is reported at its stiffness line.
  const DmigEntry* first = nullptr;
};

std::string digits(unsigned mask) {
  char buf[8];
  return std::string(component_digits(mask, buf));
}

// The rotation of every grid's components into basic: u_basic = T u_local,
// two copies of the grid's axes on the diagonal.
Eigen::SparseMatrix<double> rotation(const std::vector<Eigen::Matrix3d>& axes) {
  const auto n = static_cast<Eigen::Index>(6 * axes.size());
  std::vector<Eigen::Triplet<double>> t;
  // Two 3x3 blocks per grid, at most 18 terms.
  t.reserve(18 * axes.size());
  for (size_t g = 0; g < axes.size(); ++g)
    for (int half = 0; half < 2; ++half) {
      // The second half of the grid at index 1 starts at 6 + 3 = 9, its rotations.
      const auto base = static_cast<int>(6 * g + 3 * static_cast<size_t>(half));
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          if (axes[g](i, j) != 0.0) t.emplace_back(base + i, base + j, axes[g](i, j));
    }
  Eigen::SparseMatrix<double> r(n, n);
  r.setFromTriplets(t.begin(), t.end());
  return r;
}

}  // namespace

ASetModel make_aset_model(const DmigSet& dmig, const BulkData& bulk) {
  const DmigMatrix& k = dmig.matrices.at(0);
  const DmigMatrix& m = dmig.matrices.at(1);
  const std::string both = k.name + " and " + m.name;

  std::unordered_map<int, GridUse> used;
  for (const DmigMatrix* mat : {&k, &m})
    for (const DmigEntry& e : mat->entries) {
      // Both ends of an entry count: with one triangle written, a coupled component may appear
      // just as a row or just as a column.
      for (const auto& [grid, comp] :
           {std::pair{e.row_grid, e.row_comp}, std::pair{e.col_grid, e.col_comp}}) {
        GridUse& u = used[grid];
        if (u.first == nullptr) u.first = &e;
        u.comps |= 1u << comp;
        (mat == &k ? u.in_k : u.in_m) |= 1u << comp;
      }
    }
  if (used.empty()) throw ImportError(dmig.files.front() + ": " + both + " hold no entries");

  ASetModel model;
  model.grids.reserve(used.size());
  for (const auto& u : used) model.grids.push_back(u.first);
  // The hash map has no useful order; sorting makes the row numbering the same for any order of
  // entries.
  std::sort(model.grids.begin(), model.grids.end());

  std::unordered_map<int, int> index;
  index.reserve(model.grids.size());
  for (const int g : model.grids) {
    const GridUse& u = used[g];
    const std::string at = at_line(dmig.files[u.first->file], u.first->line);
    const auto card = bulk.grids.find(g);
    if (card == bulk.grids.end())
      throw ImportError(at + ": grid " + std::to_string(g) + " of " + both +
                        " has no GRID card in " + bulk.files.front() +
                        (bulk.files.size() > 1 ? " or the files it includes" : ""));
    const unsigned ps = card->second.ps;
    // Ends in a closing parenthesis, which the PS error below cuts off to put its own ending
    // there.
    const std::string ps_note = ps == 0 ? std::string()
                                        : " (its GRID card at " + bulk.where(card->second.place) +
                                              " removes " + digits(ps) +
                                              " as permanent single-point constraints, PS)";
    if (u.comps != kAllSix) {
      // Each matrix named for what it holds of the grid.
      const std::string held =
          u.in_k == u.in_m ? "components " + digits(u.comps) + " in " + both
          : u.in_m == 0
              ? "components " + digits(u.in_k) + " in " + k.name + " and no entry in " + m.name
          : u.in_k == 0
              ? "components " + digits(u.in_m) + " in " + m.name + " and no entry in " + k.name
              : "components " + digits(u.in_k) + " in " + k.name + " and " + digits(u.in_m) +
                    " in " + m.name;
      throw ImportError(at + ": grid " + std::to_string(g) + " has " + held + " but not " +
                        digits(kAllSix & ~u.comps) + ps_note +
                        "; every grid needs all six components");
    }
    // Reached with all six components present, so a PS on the card contradicts the matrices
    // instead of explaining a gap.
    if (ps != 0)
      throw ImportError(at + ": grid " + std::to_string(g) + " has all six components in " + both +
                        ps_note.substr(0, ps_note.size() - 1) +
                        "): the matrices do not belong to this bulk data");
    // The size is taken before the insertion, so grids 10, 20 and 30 get 0, 1 and 2, and their
    // rows start at 0, 6 and 12.
    index.emplace(g, static_cast<int>(index.size()));
  }

  Geometry geometry(bulk);
  // Grids with CD 0 keep the identity, which leaves their rows and columns unturned by their own
  // axes.
  std::vector<Eigen::Matrix3d> axes(model.grids.size(), Eigen::Matrix3d::Identity());
  bool rotated = false;
  model.positions.reserve(model.grids.size());
  for (size_t i = 0; i < model.grids.size(); ++i) {
    const int g = model.grids[i];
    model.positions.push_back(geometry.position(g));
    if (bulk.grids.at(g).cd != 0) {
      axes[i] = geometry.component_axes(g);
      rotated = true;
    }
  }

  model.K = symmetric_matrix(k, dmig.files, index, &model.K_rounding);
  model.M = symmetric_matrix(m, dmig.files, index);
  if (rotated) {
    // K_basic = T K_local T^T, made symmetric again after the round-off of
    // the products.
    const Eigen::SparseMatrix<double> t = rotation(axes);
    for (Eigen::SparseMatrix<double>* a : {&model.K, &model.M}) {
      // The product goes to a matrix of its own because a is still being read. Transposes are
      // evaluated into plain sparse matrices since Eigen does not add sparse operands of different
      // storage order.
      const Eigen::SparseMatrix<double> b = t * *a * Eigen::SparseMatrix<double>(t.transpose());
      *a = 0.5 * (b + Eigen::SparseMatrix<double>(b.transpose()));
    }
    // The rounding bound turns with the components: |T| E |T|' bounds it.
    const Eigen::SparseMatrix<double> at = t.cwiseAbs();
    // Absolute values keep errors of opposite sign from cancelling, which would make the bound too
    // small.
    model.K_rounding = Eigen::SparseMatrix<double>(at * model.K_rounding *
                                                   Eigen::SparseMatrix<double>(at.transpose()));
  }
  return model;
}

ASetModel read_aset_model(Disk& disk, const std::string& punch, const std::string& bulk,
                          const MatrixNames& names) {
  // The order matters: make_aset_model takes matrix 0 as stiffness and matrix 1 as mass.
  const DmigSet dmig = read_dmig(disk, punch, {names.stiffness, names.mass});
  const BulkData data = read_bulk_data(disk, bulk);
  return make_aset_model(dmig, data);
}

}  // namespace kavir::nastran
