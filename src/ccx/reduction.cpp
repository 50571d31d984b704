#include "ccx/reduction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <unordered_set>
#include <utility>

#include "ccx/import_error.h"
#include "ccx/sparse_factor.h"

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
long line_of_entry(const std::string& file, int row, int col, int nth) {
  std::ifstream in(file, std::ios::binary);
  std::string text;
  for (long line = 1; std::getline(in, text); ++line) {
    int r = 0, c = 0;
    if (std::sscanf(text.c_str(), "%d %d", &r, &c) == 2 && r == row && c == col && --nth == 0)
      return line;
  }
  return 0;
}

}  // namespace

void check_entries(const MatrixFile& m, const Eigen::SparseMatrix<double>& upper,
                   const std::string& file) {
  std::vector<char> diagonal(static_cast<size_t>(m.order) + 1, 0);
  size_t nonzero = 0;
  for (const MatrixEntry& e : m.entries) {
    if (e.value != 0.0) ++nonzero;
    if (e.row != e.col) continue;
    diagonal[static_cast<size_t>(e.row)] = 1;
    if (e.value < 0.0)
      throw ImportError(file + " line " + std::to_string(line_of_entry(file, e.row, e.col, 1)) +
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
      throw ImportError(file + " line " + std::to_string(line_of_entry(file, e.row, e.col, 2)) +
                        ": entry (" + std::to_string(e.row) + ", " + std::to_string(e.col) +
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
        if (it == row_of.end())
          throw ImportError(
              std::string("the ") + (k == 0 ? "REF NODE " : "ROT NODE ") + std::to_string(node) +
              " of the rigid body on " + m.set + " has no degree of freedom " + std::to_string(d) +
              " in " + dof_name +
              " (a rigid body on a single node has no rotations there; the patch needs several "
              "nodes of solids or shells, and no node of it may be fixed)");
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
  const int n = static_cast<int>(full.dofs.size());
  const std::vector<int> mrows = master_rows(full, masters, dof_name);
  const int nm = static_cast<int>(mrows.size());
  // Position of every row among the masters (>= 0) or the slaves (-1 - s).
  std::vector<int> place(n, 0);
  for (int r = 0; r < n; ++r) place[r] = -1;
  for (int i = 0; i < nm; ++i) place[mrows[i]] = i;
  int ns = 0;
  std::vector<int> slave_row;
  for (int r = 0; r < n; ++r)
    if (place[r] == -1) {
      place[r] = -1 - ns++;
      slave_row.push_back(r);
    }

  // Split both matrices into the slave block (upper triangle, sparse), the
  // coupling block (dense, slaves x masters) and the master block.
  auto split = [&](const Eigen::SparseMatrix<double>& A, Eigen::SparseMatrix<double>& ss,
                   Eigen::MatrixXd& sm, Eigen::MatrixXd& mm) {
    std::vector<Eigen::Triplet<double>> t;
    t.reserve(static_cast<size_t>(A.nonZeros()));
    sm = Eigen::MatrixXd::Zero(ns, nm);
    mm = Eigen::MatrixXd::Zero(nm, nm);
    for (int c = 0; c < A.outerSize(); ++c)
      for (Eigen::SparseMatrix<double>::InnerIterator it(A, c); it; ++it) {
        const int r = static_cast<int>(it.row());
        const int pr = place[r], pc = place[c];
        if (pr < 0 && pc < 0) {
          t.emplace_back(-1 - pr, -1 - pc, it.value());  // slave order keeps r <= c
        } else if (pr >= 0 && pc >= 0) {
          mm(pr, pc) = it.value();
          mm(pc, pr) = it.value();
        } else if (pr < 0) {
          sm(-1 - pr, pc) = it.value();
        } else {
          sm(-1 - pc, pr) = it.value();
        }
      }
    ss.resize(ns, ns);
    ss.setFromTriplets(t.begin(), t.end());
  };

  // One matrix at a time, and every block freed once used, to keep the peak
  // of memory low: the factor, K_sm and X = K_ss^-1 K_sm are the big ones
  // (X alone is 8 x slaves x 6 N bytes).
  Reduced red;
  red.slaves = ns;
  Eigen::MatrixXd X;
  {
    Eigen::SparseMatrix<double> kss;
    Eigen::MatrixXd ksm, kmm;
    split(full.K, kss, ksm, kmm);
    if (ns == 0) {
      red.K = kmm;
    } else {
      const SparseFactor factor(kss);
      if (factor.bad_column() >= 0)
        throw ImportError(
            "the masters do not hold the structure (a mechanism): " +
            node_dof(full.dofs, static_cast<size_t>(slave_row[factor.bad_column()]), dof_name) +
            " moves freely when every master is held; add a master or a support there, or "
            "connect the part");
      kss.resize(0, 0);
      X = ksm;
      factor.solve(X);
      red.K = kmm - ksm.transpose() * X;
    }
  }
  {
    Eigen::SparseMatrix<double> mss;
    Eigen::MatrixXd msm, mmm;
    split(full.M, mss, msm, mmm);
    if (ns == 0) {
      red.M = mmm;
    } else {
      const Eigen::MatrixXd msmTX = msm.transpose() * X;
      msm.resize(0, 0);
      const Eigen::MatrixXd mssX = mss.selfadjointView<Eigen::Upper>() * X;
      red.M = mmm - msmTX - msmTX.transpose() + X.transpose() * mssX;
    }
  }
  red.K = 0.5 * (red.K + red.K.transpose()).eval();
  red.M = 0.5 * (red.M + red.M.transpose()).eval();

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
