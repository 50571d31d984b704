#include "modal/lowest_modes_blocks.h"

#include <algorithm>
#include <cmath>

namespace kavir {
namespace {

using Vec6 = Eigen::Matrix<double, 6, 1>;

size_t at(int bodies, int i, int k) {
  return static_cast<size_t>(i) * static_cast<size_t>(bodies) + static_cast<size_t>(k);
}

// Block (r, c) of K from its lower triangle, r and c body numbers: K is
// symmetric, and the lower triangle is what the dense factorisation reads too.
Block6 lower_block(const Eigen::MatrixXd& K, int r, int c) {
  return r >= c ? Block6(K.block<6, 6>(6 * r, 6 * c))
                : Block6(K.block<6, 6>(6 * c, 6 * r).transpose());
}

// K - shift M on the blocks of the factor, in elimination order (zero where
// the elimination fills).
void load(const BlockPattern& p, const Eigen::MatrixXd& K, const std::vector<Block6>& mass,
          double shift, BlockFactor& f) {
  const int nb = p.bodies;
  f.blocks.clear();
  f.blocks.reserve(static_cast<size_t>(p.factor_blocks));
  f.slot.assign(static_cast<size_t>(nb) * static_cast<size_t>(nb), -1);
  for (int k = 0; k < nb; ++k) {
    const int c = p.order[static_cast<size_t>(k)];
    f.slot[at(nb, k, k)] = static_cast<int>(f.blocks.size());
    f.blocks.push_back(lower_block(K, c, c) - shift * mass[static_cast<size_t>(c)]);
    for (int i : p.below[static_cast<size_t>(k)]) {
      f.slot[at(nb, i, k)] = static_cast<int>(f.blocks.size());
      f.blocks.push_back(lower_block(K, p.order[static_cast<size_t>(i)], c));
    }
  }
}

Block6& block(const BlockPattern& p, BlockFactor& f, int i, int k) {
  return f.blocks[static_cast<size_t>(f.slot[at(p.bodies, i, k)])];
}

const Block6& block(const BlockPattern& p, const BlockFactor& f, int i, int k) {
  return f.blocks[static_cast<size_t>(f.slot[at(p.bodies, i, k)])];
}

}  // namespace

BlockPattern block_pattern(const Eigen::MatrixXd& K) {
  BlockPattern p;
  const int nb = static_cast<int>(K.rows() / 6);
  p.bodies = nb;
  std::vector<char> joined(static_cast<size_t>(nb) * static_cast<size_t>(nb), 0);
  std::vector<int> degree(static_cast<size_t>(nb), 0);
  for (int c = 0; c < nb; ++c)
    for (int r = c; r < nb; ++r) {
      if (r != c && (K.block<6, 6>(6 * r, 6 * c).array() == 0.0).all()) continue;
      p.nonzero.emplace_back(r, c);
      if (r == c) continue;
      joined[at(nb, r, c)] = joined[at(nb, c, r)] = 1;
      ++degree[static_cast<size_t>(r)];
      ++degree[static_cast<size_t>(c)];
    }

  // Minimum degree: eliminate the body with the fewest bodies left joined to
  // it (the lowest number among equals); those bodies then all join one
  // another, which is the fill of the factor.
  std::vector<char> left(static_cast<size_t>(nb), 1);
  std::vector<std::vector<int>> later(static_cast<size_t>(nb));  // by step, body numbers
  for (int k = 0; k < nb; ++k) {
    int v = -1;
    for (int u = 0; u < nb; ++u)
      if (left[static_cast<size_t>(u)] &&
          (v < 0 || degree[static_cast<size_t>(u)] < degree[static_cast<size_t>(v)]))
        v = u;
    p.order.push_back(v);
    left[static_cast<size_t>(v)] = 0;
    std::vector<int>& nbr = later[static_cast<size_t>(k)];
    for (int u = 0; u < nb; ++u)
      if (left[static_cast<size_t>(u)] && joined[at(nb, v, u)]) {
        nbr.push_back(u);
        --degree[static_cast<size_t>(u)];
      }
    for (size_t a = 0; a < nbr.size(); ++a)
      for (size_t b = a + 1; b < nbr.size(); ++b)
        if (!joined[at(nb, nbr[a], nbr[b])]) {
          joined[at(nb, nbr[a], nbr[b])] = joined[at(nb, nbr[b], nbr[a])] = 1;
          ++degree[static_cast<size_t>(nbr[a])];
          ++degree[static_cast<size_t>(nbr[b])];
        }
  }
  std::vector<int> pos(static_cast<size_t>(nb));
  for (int k = 0; k < nb; ++k) pos[static_cast<size_t>(p.order[static_cast<size_t>(k)])] = k;
  p.below.resize(static_cast<size_t>(nb));
  p.factor_blocks = nb;
  for (int k = 0; k < nb; ++k) {
    std::vector<int>& col = p.below[static_cast<size_t>(k)];
    for (int u : later[static_cast<size_t>(k)]) col.push_back(pos[static_cast<size_t>(u)]);
    std::sort(col.begin(), col.end());
    p.factor_blocks += static_cast<int>(col.size());
  }
  return p;
}

bool block_path_pays(const BlockPattern& p) {
  const int nb = p.bodies;
  return nb >= 1 && nb <= 100 && 2 * p.factor_blocks <= nb * (nb + 1) / 2;
}

bool block_cholesky(const BlockPattern& p, const Eigen::MatrixXd& K,
                    const std::vector<Block6>& mass, double sigma, BlockFactor& f) {
  load(p, K, mass, sigma, f);
  for (int k = 0; k < p.bodies; ++k) {
    Block6& d = block(p, f, k, k);
    const Eigen::LLT<Block6> llt(d);
    // A block that is not finite passes the test of the pivots (NaN compares
    // false), hence the second test.
    if (llt.info() != Eigen::Success) return false;
    d = llt.matrixL();
    if (!d.allFinite()) return false;
    const std::vector<int>& col = p.below[static_cast<size_t>(k)];
    for (int i : col)
      d.triangularView<Eigen::Lower>().transpose().solveInPlace<Eigen::OnTheRight>(
          block(p, f, i, k));
    for (size_t a = 0; a < col.size(); ++a)
      for (size_t b = a; b < col.size(); ++b)
        block(p, f, col[b], col[a]).noalias() -=
            block(p, f, col[b], k) * block(p, f, col[a], k).transpose();
  }
  return true;
}

int block_count_below(const BlockPattern& p, const Eigen::MatrixXd& K,
                      const std::vector<Block6>& mass, double tau) {
  BlockFactor f;
  load(p, K, mass, tau, f);
  int below = 0;
  for (int k = 0; k < p.bodies; ++k) {
    // The pivot block scaled to a diagonal of unit size (a congruence, which
    // keeps the inertia), so that its pivots compare against 1 whatever the
    // units of its degrees of freedom; a zero diagonal term keeps scale 1.
    const Block6& d = block(p, f, k, k);
    Vec6 s;
    for (int i = 0; i < 6; ++i) s(i) = d(i, i) != 0.0 ? 1.0 / std::sqrt(std::abs(d(i, i))) : 1.0;
    const Eigen::LDLT<Block6> ldlt(s.asDiagonal() * d * s.asDiagonal());
    const Vec6 pivots = ldlt.vectorD();
    // A pivot at rounding level leaves its sign open.
    if (ldlt.info() != Eigen::Success || !pivots.allFinite() ||
        (pivots.array().abs() <= 1e-13).any())
      return -1;
    below += static_cast<int>((pivots.array() < 0.0).count());
    // The Schur complement: W_ij -= W_ik D^-1 W_jk^T for i >= j below k, with
    // D^-1 = S (S D S)^-1 S.
    const std::vector<int>& col = p.below[static_cast<size_t>(k)];
    std::vector<Block6> scaled;  // D^-1 W_jk^T, by position in col
    for (int j : col)
      scaled.push_back(s.asDiagonal() * ldlt.solve(s.asDiagonal() * block(p, f, j, k).transpose()));
    for (size_t a = 0; a < col.size(); ++a)
      for (size_t b = a; b < col.size(); ++b)
        block(p, f, col[b], col[a]).noalias() -= block(p, f, col[b], k) * scaled[a];
  }
  return below;
}

void block_solve(const BlockPattern& p, const BlockFactor& f, double* x) {
  const int nb = p.bodies;
  Eigen::VectorXd z(6 * nb);  // x in elimination order
  for (int k = 0; k < nb; ++k)
    z.segment<6>(6 * k) = Eigen::Map<const Vec6>(x + 6 * p.order[static_cast<size_t>(k)]);
  for (int k = 0; k < nb; ++k) {
    block(p, f, k, k).triangularView<Eigen::Lower>().solveInPlace(z.segment<6>(6 * k));
    for (int i : p.below[static_cast<size_t>(k)])
      z.segment<6>(6 * i).noalias() -= block(p, f, i, k) * z.segment<6>(6 * k);
  }
  for (int k = nb - 1; k >= 0; --k) {
    for (int i : p.below[static_cast<size_t>(k)])
      z.segment<6>(6 * k).noalias() -= block(p, f, i, k).transpose() * z.segment<6>(6 * i);
    block(p, f, k, k).triangularView<Eigen::Lower>().transpose().solveInPlace(z.segment<6>(6 * k));
  }
  for (int k = 0; k < nb; ++k)
    Eigen::Map<Vec6>(x + 6 * p.order[static_cast<size_t>(k)]) = z.segment<6>(6 * k);
}

Eigen::MatrixXd block_times(const BlockPattern& p, const Eigen::MatrixXd& K,
                            const Eigen::MatrixXd& X) {
  Eigen::MatrixXd Y = Eigen::MatrixXd::Zero(X.rows(), X.cols());
  for (const auto& [r, c] : p.nonzero) {
    const auto b = K.block<6, 6>(6 * r, 6 * c);
    Y.middleRows<6>(6 * r).noalias() += b * X.middleRows<6>(6 * c);
    if (r != c) Y.middleRows<6>(6 * c).noalias() += b.transpose() * X.middleRows<6>(6 * r);
  }
  return Y;
}

}  // namespace kavir
