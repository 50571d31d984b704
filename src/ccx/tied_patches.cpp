#include "ccx/tied_patches.h"

#include <map>
#include <utility>

namespace kavir::ccx {

namespace {

using Sparse = Eigen::SparseMatrix<double>;

// The upper triangle of T' A T for A given by its upper triangle.
Sparse tied_upper(const Sparse& A, const Sparse& T) {
  const Sparse full = A.selfadjointView<Eigen::Upper>();
  const Sparse tt = T.transpose();
  const Sparse product = tt * full * T;
  return product.triangularView<Eigen::Upper>();
}

}  // namespace

Eigen::Matrix<double, 3, 6> patch_follows(const Eigen::Vector3d& a) {
  Eigen::Matrix<double, 3, 6> f;
  // u = t + r x a: the rotation's part is r x a = -[a]x r.
  f << 1.0, 0.0, 0.0, 0.0, a.z(), -a.y(),  //
      0.0, 1.0, 0.0, -a.z(), 0.0, a.x(),   //
      0.0, 0.0, 1.0, a.y(), -a.x(), 0.0;
  return f;
}

FullModel tie_patches(const FullModel& full, const std::vector<Master>& masters, const Deck& deck) {
  std::map<std::pair<int, int>, int> row_of;
  for (size_t r = 0; r < full.dofs.size(); ++r)
    row_of[{full.dofs[r].node, full.dofs[r].dir}] = static_cast<int>(r);
  // The rows that patches take over, and which master each goes to.
  std::vector<int> master_of_row(full.dofs.size(), -1);
  for (size_t i = 0; i < masters.size(); ++i)
    for (int n : masters[i].patch)
      for (int d = 1; d <= 3; ++d) master_of_row[static_cast<size_t>(row_of.at({n, d}))] = int(i);

  FullModel out;
  out.k_digits = full.k_digits;
  std::vector<int> new_row(full.dofs.size(), -1);
  for (size_t r = 0; r < full.dofs.size(); ++r)
    if (master_of_row[r] < 0) {
      new_row[r] = static_cast<int>(out.dofs.size());
      out.dofs.push_back(full.dofs[r]);
    }
  const int first_master_row = static_cast<int>(out.dofs.size());
  for (const Master& m : masters) {
    for (int d = 1; d <= 3; ++d) out.dofs.push_back({m.ref_node, d});
    for (int d = 1; d <= 3; ++d) out.dofs.push_back({m.rot_node, d});
  }

  const Eigen::Index n = static_cast<Eigen::Index>(full.dofs.size());
  const Eigen::Index n2 = static_cast<Eigen::Index>(out.dofs.size());
  std::vector<Eigen::Triplet<double>> t, ta;
  t.reserve(static_cast<size_t>(n) * 3);
  for (Eigen::Index r = 0; r < n; ++r) {
    const int i = master_of_row[static_cast<size_t>(r)];
    if (i < 0) {
      t.emplace_back(r, new_row[static_cast<size_t>(r)], 1.0);
      continue;
    }
    const Master& m = masters[static_cast<size_t>(i)];
    const DofId& dof = full.dofs[static_cast<size_t>(r)];
    const Eigen::Vector3d a = deck.nodes.at(dof.node) - m.pos;
    const int base = first_master_row + 6 * i;
    const Eigen::Matrix<double, 3, 6> f = patch_follows(a);
    for (int k = 0; k < 6; ++k)
      if (f(dof.dir - 1, k) != 0.0) t.emplace_back(r, base + k, f(dof.dir - 1, k));
  }
  Sparse T(n, n2);
  T.setFromTriplets(t.begin(), t.end());
  out.K = tied_upper(full.K, T);
  out.M = tied_upper(full.M, T);
  const Sparse abs_k = full.K_abs.nonZeros() > 0 ? full.K_abs : Sparse(full.K.cwiseAbs());
  out.K_abs = tied_upper(abs_k, Sparse(T.cwiseAbs()));
  return out;
}

}  // namespace kavir::ccx
