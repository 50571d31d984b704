#include "modal/lowest_modes_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace kavir {
namespace {

using Edges = std::vector<std::pair<int, int>>;

// K of bodies joined along the edges: for each edge a random positive
// semidefinite 12 x 12 element, for each body a weak ground spring; the
// translation dofs scaled by 1/length and the rotation dofs by length (a
// system of units with lengths times `length`).
Eigen::MatrixXd joined_stiffness(int bodies, const Edges& edges, unsigned seed, double length) {
  std::srand(seed);
  const int n = 6 * bodies;
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n, n);
  for (const auto& [a, b] : edges) {
    Eigen::MatrixXd e = Eigen::MatrixXd::Random(12, 12);
    e = e * e.transpose();
    const int ia[2] = {6 * a, 6 * b};
    for (int r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) K.block(ia[r], ia[c], 6, 6) += e.block(6 * r, 6 * c, 6, 6);
  }
  for (int i = 0; i < n; ++i) K(i, i) += 0.1;
  Eigen::VectorXd d(n);
  for (int i = 0; i < n; ++i) d(i) = i % 6 < 3 ? 1.0 / length : length;
  K = d.asDiagonal() * K * d.asDiagonal();
  return 0.5 * (K + K.transpose());
}

std::vector<Block6> masses(int bodies, double length) {
  std::vector<Block6> b;
  for (int i = 0; i < bodies; ++i)
    b.push_back(body_block(1.0 + 0.1 * i, (0.1 + 0.01 * i) * length * length, 0.2 * length * length,
                           0.15 * length * length, 0.05 * length, 0.0, -0.02 * length));
  return b;
}

struct Shape {
  const char* what;
  int bodies;
  Edges edges;
  bool pays;  // the factor fills at most half of the block triangle
};

std::vector<Shape> shapes() {
  Shape chain{"chain", 50, {}, true}, star{"star", 30, {}, true}, grid{"grid 7 x 7", 49, {}, true},
      random{"random, 3 joints a body", 40, {}, true},
      crowded{"random, 8 joints a body", 40, {}, false},
      dense{"every body to every other", 12, {}, false}, lone{"one body", 1, {}, false};
  for (int i = 0; i + 1 < 50; ++i) chain.edges.emplace_back(i, i + 1);
  chain.edges.emplace_back(0, 31);  // a cross member far along the chain
  for (int i = 1; i < 30; ++i) star.edges.emplace_back(i, 0);
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) {
      if (c + 1 < 7) grid.edges.emplace_back(7 * r + c, 7 * r + c + 1);
      if (r + 1 < 7) grid.edges.emplace_back(7 * r + c, 7 * r + c + 7);
    }
  std::srand(5);
  for (Shape* r : {&random, &crowded})
    for (int i = 0; i < 40; ++i)
      for (int k = 0; k < (r == &random ? 3 : 8); ++k) {
        const int j = std::rand() % 40;
        if (j != i) r->edges.emplace_back(i, j);
      }
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < i; ++j) dense.edges.emplace_back(i, j);
  return {chain, star, grid, random, crowded, dense, lone};
}

TEST(BlockCholesky, PatternOrderAndFill) {
  for (const Shape& s : shapes()) {
    SCOPED_TRACE(s.what);
    const Eigen::MatrixXd K = joined_stiffness(s.bodies, s.edges, 1, 1.0);
    const BlockPattern p = block_pattern(K);
    EXPECT_EQ(p.bodies, s.bodies);
    // Every body eliminated once.
    std::vector<int> seen(static_cast<size_t>(s.bodies), 0);
    for (int v : p.order) ++seen[static_cast<size_t>(v)];
    EXPECT_EQ(seen, std::vector<int>(static_cast<size_t>(s.bodies), 1));
    // The factor holds every block of K (in elimination order) and the
    // columns list positions below their own.
    std::vector<int> pos(static_cast<size_t>(s.bodies));
    for (int k = 0; k < s.bodies; ++k)
      pos[static_cast<size_t>(p.order[static_cast<size_t>(k)])] = k;
    int blocks = s.bodies;
    for (int k = 0; k < s.bodies; ++k) {
      const std::vector<int>& col = p.below[static_cast<size_t>(k)];
      blocks += static_cast<int>(col.size());
      EXPECT_TRUE(std::is_sorted(col.begin(), col.end()));
      for (int i : col) EXPECT_GT(i, k);
    }
    EXPECT_EQ(blocks, p.factor_blocks);
    for (const auto& [r, c] : p.nonzero) {
      if (r == c) continue;
      const int i = std::max(pos[static_cast<size_t>(r)], pos[static_cast<size_t>(c)]);
      const int k = std::min(pos[static_cast<size_t>(r)], pos[static_cast<size_t>(c)]);
      const std::vector<int>& col = p.below[static_cast<size_t>(k)];
      EXPECT_TRUE(std::binary_search(col.begin(), col.end(), i)) << r << " " << c;
    }
    EXPECT_EQ(block_path_pays(p), s.pays);
  }
  // A chain and a star fill nothing: the factor has the blocks of K.
  const Shape chain = shapes()[0], star = shapes()[1];
  EXPECT_EQ(block_pattern(joined_stiffness(star.bodies, star.edges, 1, 1.0)).factor_blocks,
            star.bodies + static_cast<int>(star.edges.size()));
  EXPECT_LE(block_pattern(joined_stiffness(chain.bodies, chain.edges, 1, 1.0)).factor_blocks,
            chain.bodies + static_cast<int>(chain.edges.size()) + 30);
}

TEST(BlockCholesky, SolvesAndProductsAsTheDenseOnes) {
  for (const Shape& s : shapes())
    for (double length : {1.0, 1000.0, 0.0254}) {
      SCOPED_TRACE(::testing::Message() << s.what << ", length " << length);
      const Eigen::MatrixXd K = joined_stiffness(s.bodies, s.edges, 2, length);
      const std::vector<Block6> B = masses(s.bodies, length);
      const Eigen::MatrixXd M = block_diagonal(B);
      const BlockPattern p = block_pattern(K);
      const double sigma = -0.05;
      BlockFactor f;
      ASSERT_TRUE(block_cholesky(p, K, B, sigma, f));
      const Eigen::MatrixXd F = K - sigma * M;
      const Eigen::MatrixXd X = Eigen::MatrixXd::Random(K.rows(), 3);
      for (int c = 0; c < 3; ++c) {
        Eigen::VectorXd x = X.col(c);
        block_solve(p, f, x.data());
        // The residual against the dense matrix, relative: unit-free.
        EXPECT_LT((F * x - X.col(c)).norm(), 1e-12 * (F.cwiseAbs() * x.cwiseAbs()).norm()) << c;
      }
      EXPECT_LT((block_times(p, K, X) - K * X).norm(),
                1e-14 * (K.cwiseAbs() * X.cwiseAbs()).norm());
    }
}

TEST(BlockCholesky, RefusesAnIndefiniteMatrix) {
  const Shape s = shapes()[0];
  const Eigen::MatrixXd K = joined_stiffness(s.bodies, s.edges, 3, 1.0);
  const std::vector<Block6> B = masses(s.bodies, 1.0);
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(K, block_diagonal(B),
                                                                     Eigen::EigenvaluesOnly);
  const BlockPattern p = block_pattern(K);
  BlockFactor f;
  EXPECT_TRUE(block_cholesky(p, K, B, 0.5 * es.eigenvalues()(0), f));
  EXPECT_FALSE(block_cholesky(p, K, B, 0.5 * (es.eigenvalues()(0) + es.eigenvalues()(1)), f));
}

TEST(BlockCholesky, CountsTheEigenvaluesBelowAShift) {
  for (const Shape& s : shapes())
    for (double length : {1.0, 1000.0}) {
      SCOPED_TRACE(::testing::Message() << s.what << ", length " << length);
      const Eigen::MatrixXd K = joined_stiffness(s.bodies, s.edges, 4, length);
      const std::vector<Block6> B = masses(s.bodies, length);
      const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(K, block_diagonal(B),
                                                                         Eigen::EigenvaluesOnly);
      const Eigen::VectorXd& lambda = es.eigenvalues();
      const BlockPattern p = block_pattern(K);
      const int n = static_cast<int>(lambda.size());
      EXPECT_EQ(block_count_below(p, K, B, 0.5 * lambda(0)), 0);
      for (int below : {1, 2, 5, 17, n - 1}) {
        // Only where the gap leaves no doubt (a lone body on equal springs
        // has its eigenvalues repeated to rounding).
        if (below >= n || lambda(below) - lambda(below - 1) <= 1e-6 * std::abs(lambda(below)))
          continue;
        EXPECT_EQ(block_count_below(p, K, B, 0.5 * (lambda(below - 1) + lambda(below))), below)
            << below;
      }
      EXPECT_EQ(block_count_below(p, K, B, 2.0 * lambda(n - 1)), n);
    }
}

TEST(BlockCholesky, ACountAtASingularPivotIsOpen) {
  // Body 2 carries no stiffness at all: at tau = 0 its pivot block is zero.
  const Eigen::MatrixXd K = joined_stiffness(3, {{0, 1}}, 6, 1.0);
  Eigen::MatrixXd loose = K;
  loose.middleRows(12, 6).setZero();
  loose.middleCols(12, 6).setZero();
  const BlockPattern p = block_pattern(loose);
  EXPECT_EQ(block_count_below(p, loose, masses(3, 1.0), 0.0), -1);
}

}  // namespace
}  // namespace kavir
