#include "ccx/reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

#include "ccx/import_error.h"
#include "import/guyan.h"

namespace kavir::ccx {

namespace {

const char* const kDirName[6] = {"ux", "uy", "uz", "rx", "ry", "rz"};

// A master degree of freedom whose reduced diagonal term is below this
// fraction of the largest of its kind (translation or rotation) carries no
// stiffness or no mass in the reduced pair.
constexpr double kEmptyDiagonal = 1e-13;

// A row of the model named so that the user can find it: node and
// direction, and where the label is on several rows (CalculiX labels the rows
// of a shell's or beam's expanded nodes with the node they stem from) which
// row of the degree-of-freedom file it is.
std::string node_dof(const std::vector<DofId>& dofs, size_t row, const std::string& dof_name) {
  const DofId& d = dofs[row];
  std::string s = "node " + std::to_string(d.node) + " direction " + std::to_string(d.dir);
  int rows = 0, nth = 0;
  for (size_t r = 0; r < dofs.size(); ++r)
    if (dofs[r].node == d.node && dofs[r].dir == d.dir) {
      ++rows;
      if (r <= row) ++nth;
    }
  if (rows > 1)
    s += " (row " + std::to_string(row + 1) + " of " + dof_name + ", the " + std::to_string(nth) +
         (nth == 1   ? "st"
          : nth == 2 ? "nd"
          : nth == 3 ? "rd"
                     : "th") +
         " of " + std::to_string(rows) +
         " rows labelled so: the label of a shell or beam node, whose "
         "rows CalculiX expands into nodes of its own; a mechanism there is often a shell "
         "joined to a solid without a connection of its rotations)";
  return s;
}

}  // namespace

void check_order(const MatrixFile& m, const std::vector<DofId>& dofs, const std::string& file,
                 const MatrixNames& names) {
  if (m.order != static_cast<int>(dofs.size()))
    throw ImportError("the matrix files do not match: " + file + " has " + std::to_string(m.order) +
                      " rows, " + names.dof + " " + std::to_string(dofs.size()) +
                      " (files of different runs?)");
}

namespace {

// The line of the file on which entry (row, col) stands for the nth time
// (1-based), 0 when it is not found: for messages only.
long line_of_entry(Disk& disk, const std::string& file, int row, int col, int nth) {
  const std::unique_ptr<LineReader> in = disk.open_existing(file, nullptr);
  if (!in) return 0;
  std::string text;
  for (long line = 1; in->read_line(text); ++line) {
    int r = 0, c = 0;
    if (std::sscanf(text.c_str(), "%d %d", &r, &c) == 2 && r == row && c == col && --nth == 0)
      return line;
  }
  return 0;
}

}  // namespace

void check_entries(Disk& disk, const MatrixFile& m, const Eigen::SparseMatrix<double>& upper,
                   const std::string& file) {
  std::vector<char> diagonal(static_cast<size_t>(m.order) + 1, 0);
  size_t nonzero = 0;
  for (const MatrixEntry& e : m.entries) {
    if (e.value != 0.0) ++nonzero;
    if (e.row != e.col) continue;
    diagonal[static_cast<size_t>(e.row)] = 1;
    if (e.value < 0.0)
      throw ImportError(file + " line " +
                        std::to_string(line_of_entry(disk, file, e.row, e.col, 1)) +
                        ": negative diagonal term of row " + std::to_string(e.row));
  }
  for (int r = 1; r <= m.order; ++r)
    if (!diagonal[static_cast<size_t>(r)])
      throw ImportError(file + ": row " + std::to_string(r) +
                        " has no diagonal term (ccx writes one for every row): the file is "
                        "incomplete");
  // The sparse matrix sums repeated entries: fewer of its terms than nonzero
  // entries in the file means an entry was written twice.
  if (static_cast<size_t>(upper.nonZeros()) == nonzero) return;
  std::unordered_set<long long> seen;
  for (const MatrixEntry& e : m.entries) {
    if (e.value == 0.0) continue;
    const long long key =
        static_cast<long long>(e.row) * (static_cast<long long>(m.order) + 1) + e.col;
    if (!seen.insert(key).second)
      throw ImportError(file + " line " +
                        std::to_string(line_of_entry(disk, file, e.row, e.col, 2)) + ": entry (" +
                        std::to_string(e.row) + ", " + std::to_string(e.col) +
                        ") is written a second time");
  }
}

Eigen::SparseMatrix<double> upper_matrix(const MatrixFile& f) {
  std::vector<Eigen::Triplet<double>> t;
  t.reserve(f.entries.size());
  for (const MatrixEntry& e : f.entries)
    if (e.value != 0.0) t.emplace_back(e.row - 1, e.col - 1, e.value);
  Eigen::SparseMatrix<double> m(f.order, f.order);
  m.setFromTriplets(t.begin(), t.end());
  return m;
}

Eigen::SparseMatrix<double> stiffness_bound(const FullModel& full) {
  if (full.K_abs.nonZeros() > 0) return full.K_abs;
  return full.K.cwiseAbs();
}

std::vector<int> master_rows(const FullModel& full, const std::vector<Master>& masters,
                             const std::string& dof_name) {
  // Row of every node and direction; -1 where the label is on several rows
  // (CalculiX labels the rows of a shell's expanded nodes with the shell node).
  std::map<std::pair<int, int>, int> row_of;
  for (size_t r = 0; r < full.dofs.size(); ++r) {
    auto [it, fresh] = row_of.try_emplace({full.dofs[r].node, full.dofs[r].dir}, int(r));
    if (!fresh) it->second = -1;
  }
  std::vector<int> rows;
  for (const Master& m : masters) {
    for (int k = 0; k < 2; ++k) {
      const int node = k == 0 ? m.ref_node : m.rot_node;
      for (int d = 1; d <= 3; ++d) {
        auto it = row_of.find({node, d});
        if (it == row_of.end()) {
          const std::string missing = std::string("the ") + (k == 0 ? "REF NODE " : "ROT NODE ") +
                                      std::to_string(node) + " of the rigid body on " + m.set +
                                      " has no degree of freedom " + std::to_string(d) + " in " +
                                      dof_name;
          if (k == 1 && m.collinear)
            throw ImportError(missing + ": the " + std::to_string(m.patch_nodes) +
                              " nodes of the patch lie on one line, and ccx leaves out the "
                              "rotation about it, which nothing holds; add to " +
                              m.set +
                              " a node off that line (at least three nodes not on one line)");
          throw ImportError(
              missing +
              " (a rigid body on a single node has no rotations there; the patch needs several "
              "nodes of solids or shells, not all on one line, and no node of it may be fixed)");
        }
        if (it->second < 0)
          throw ImportError("node " + std::to_string(node) + " of the rigid body on " + m.set +
                            " labels several rows of " + dof_name +
                            " (a node of a shell or beam cannot be a REF NODE or ROT NODE; give "
                            "the rigid body nodes of its own)");
        rows.push_back(it->second);
      }
    }
  }
  return rows;
}

Reduced guyan_reduce(const FullModel& full, const std::vector<Master>& masters,
                     const std::string& dof_name) {
  const std::vector<int> mrows = master_rows(full, masters, dof_name);
  const int nm = static_cast<int>(mrows.size());
  importer::Condensed c = importer::guyan_condense(
      full.K, full.M, mrows,
      [&](int row) { return node_dof(full.dofs, static_cast<size_t>(row), dof_name); },
      full.K_abs.nonZeros() > 0 ? &full.K_abs : nullptr);
  Reduced red;
  red.K = std::move(c.K);
  red.M = std::move(c.M);
  red.slaves = c.slaves;
  red.bound = std::move(c.bound);

  // Every master degree of freedom must carry stiffness and mass.
  for (int kind = 0; kind < 2; ++kind) {
    double kmax = 0.0, mmax = 0.0;
    for (int i = 0; i < nm; ++i)
      if ((i % 6 >= 3) == (kind == 1)) {
        kmax = std::max(kmax, red.K(i, i));
        mmax = std::max(mmax, red.M(i, i));
      }
    for (int i = 0; i < nm; ++i) {
      if ((i % 6 >= 3) != (kind == 1)) continue;
      const Master& m = masters[static_cast<size_t>(i / 6)];
      const std::string what = std::string(kDirName[i % 6]) + " of the master at REF NODE " +
                               std::to_string(m.ref_node) + " (" + m.set + ")";
      if (!std::isfinite(red.K(i, i)) || !std::isfinite(red.M(i, i)))
        throw ImportError("the reduction gives no finite value for " + what);
      if (!(red.K(i, i) > kEmptyDiagonal * kmax))
        throw ImportError(what + " has no stiffness in the reduced model");
      if (!(red.M(i, i) > kEmptyDiagonal * mmax))
        throw ImportError(what + " has no mass in the reduced model");
    }
  }
  return red;
}

}  // namespace kavir::ccx
