#include "ccx/patches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ccx/import_error.h"
#include "ccx/tied_patches.h"

namespace kavir::ccx {
namespace {

// A plate of 4 x 3 nodes on a 10 mm grid (nodes 1..12, row by row), in two
// rows of three quads; node 1 held; node 13 a shell node that ccx expanded
// (two rows labelled 13.1); nodes 20..23 a line of bars.
struct Fixture {
  Deck deck;
  std::vector<DofId> dofs;
};

Fixture plate() {
  Fixture f;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i)
      f.deck.nodes[1 + i + 4 * j] = Eigen::Vector3d(10.0 * i, 10.0 * j, 0);
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      const int a = 1 + i + 4 * j;
      f.deck.elements.push_back({a, a + 1, a + 5, a + 4});
    }
  f.deck.nodes[13] = Eigen::Vector3d(50, 0, 0);
  f.deck.elements.push_back({4, 13, 8});
  for (int n = 20; n <= 23; ++n) f.deck.nodes[n] = Eigen::Vector3d(10.0 * (n - 20), 50, 0);
  for (int n = 20; n < 23; ++n) f.deck.elements.push_back({n, n + 1});
  f.deck.max_node = 23;
  f.deck.held.emplace(1, 1);
  for (const auto& [n, x] : f.deck.nodes)
    for (int d = 1; d <= 3; ++d) {
      if (n == 1 && d == 1) continue;  // ccx takes the held direction out
      f.dofs.push_back({n, d});
      if (n == 13) f.dofs.push_back({n, d});
    }
  return f;
}

std::string error_of(const Fixture& f, const std::vector<int>& nodes) {
  try {
    build_patches(f.deck, f.dofs, patch_nodes(f.deck, f.dofs), nodes, 100, "job.dof");
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST(Patches, SmallestPatchThatCarriesRotations) {
  const Fixture f = plate();
  PatchNodes p = patch_nodes(f.deck, f.dofs);
  p.rule = PatchRule::kSmallest;
  // Neither the held node nor the expanded shell node can go into a patch.
  EXPECT_EQ(p.usable.count(1), 0u);
  EXPECT_EQ(p.usable.count(13), 0u);
  // Node 6 (inside): its two nearest neighbours at 10 mm, 2 and 5, span a
  // plane with it.
  EXPECT_EQ(own_patch(f.deck, p, 6), (std::vector<int>{6, 2, 5}));
  // Node 2: nearest 3 (1 is held), then 6 off the line 2-3.
  EXPECT_EQ(own_patch(f.deck, p, 2), (std::vector<int>{2, 3, 6}));
  // Node 21 of the bars: all neighbours on one line.
  EXPECT_EQ(own_patch(f.deck, p, 21), (std::vector<int>{21, 20, 22}));
  // The ring: 6's four neighbours at 10 mm; 21's two on its line, then
  // nothing off it.
  p.rule = PatchRule::kNearestRing;
  EXPECT_EQ(own_patch(f.deck, p, 6), (std::vector<int>{6, 2, 5, 7, 10}));
  EXPECT_EQ(own_patch(f.deck, p, 21), (std::vector<int>{21, 20, 22}));
  p.rule = PatchRule::kSmallest;

  const std::vector<Master> m = build_patches(f.deck, f.dofs, p, {6, 11}, 100, "job.dof");
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].ref_node, 6);
  EXPECT_EQ(m[0].rot_node, 100);
  EXPECT_EQ(m[1].rot_node, 101);
  EXPECT_EQ(m[0].set, "PATCH_6");
  EXPECT_EQ(m[0].patch, (std::vector<int>{6, 2, 5}));
  EXPECT_EQ(m[1].patch, (std::vector<int>{11, 7, 10}));
  EXPECT_EQ(first_free_node(f.deck, f.dofs), 24);
}

TEST(Patches, PatchesApartAndMastersOutOfOthers) {
  const Fixture f = plate();
  PatchNodes p = patch_nodes(f.deck, f.dofs);
  p.rule = PatchRule::kSmallest;
  // 7 is the nearest neighbour of both 6 and 8 after 2 and 3: the earlier
  // master keeps what it takes, the later one passes over it.
  const std::vector<Master> m = build_patches(f.deck, f.dofs, p, {7, 6}, 100, "job.dof");
  EXPECT_EQ(m[0].patch, (std::vector<int>{7, 3, 8}));
  EXPECT_EQ(m[1].patch, (std::vector<int>{6, 2, 5}));
  // A master never lies in another's patch: 2 is 6's nearest neighbour, and
  // 7 lies on the line 5-6; 2 then passes over 5, which 6 took.
  const std::vector<Master> n = build_patches(f.deck, f.dofs, p, {6, 2}, 100, "job.dof");
  EXPECT_EQ(n[0].patch, (std::vector<int>{6, 5, 10}));
  EXPECT_EQ(n[1].patch, (std::vector<int>{2, 3, 7}));
}

TEST(Patches, NodesThatCannotBeMastersAreNamed) {
  const Fixture f = plate();
  const struct {
    std::vector<int> nodes;
    const char* message;
  } cases[] = {
      {{1}, "no master at node 1: node 1 is held by *BOUNDARY"},
      {{13}, "no master at node 13: node 13 is a node of a shell or beam"},
      {{99}, "no master at node 99: node 99 has no coordinates under *NODE"},
      {{21}, "no master at node 21: the 3 nodes of its patch lie on one line"},
      {{6, 6}, "node 6 is named twice"},
  };
  for (const auto& c : cases)
    EXPECT_NE(error_of(f, c.nodes).find(c.message), std::string::npos)
        << c.message << "\n  got: " << error_of(f, c.nodes);
}

// A truss: springs along the lines between the nodes, each direction of the
// spring's axis; its stiffness holds no rigid motion.
Eigen::SparseMatrix<double> truss_stiffness(const Fixture& f) {
  std::map<std::pair<int, int>, int> row;
  for (size_t r = 0; r < f.dofs.size(); ++r) row[{f.dofs[r].node, f.dofs[r].dir}] = int(r);
  const int n = static_cast<int>(f.dofs.size());
  Eigen::MatrixXd K = Eigen::MatrixXd::Zero(n, n);
  for (const auto& e : f.deck.elements)
    for (size_t a = 0; a < e.size(); ++a)
      for (size_t b = a + 1; b < e.size(); ++b) {
        const Eigen::Vector3d d = (f.deck.nodes.at(e[b]) - f.deck.nodes.at(e[a])).normalized();
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            const double k = d(i) * d(j);
            K(row.at({e[a], i + 1}), row.at({e[a], j + 1})) += k;
            K(row.at({e[b], i + 1}), row.at({e[b], j + 1})) += k;
            K(row.at({e[a], i + 1}), row.at({e[b], j + 1})) -= k;
            K(row.at({e[b], i + 1}), row.at({e[a], j + 1})) -= k;
          }
      }
  const Eigen::MatrixXd upper = K.triangularView<Eigen::Upper>();
  return upper.sparseView();
}

TEST(TiedPatches, RigidMotionsStayFreeOfStrain) {
  // The plate without its support and shell node: every rigid motion of the
  // nodes is one of the tied model too, expressed in the masters' motions.
  Fixture f = plate();
  f.deck.held.clear();
  f.deck.nodes.erase(13);
  f.deck.elements.erase(f.deck.elements.begin() + 6);
  f.dofs.clear();
  for (const auto& [n, x] : f.deck.nodes)
    for (int d = 1; d <= 3; ++d) f.dofs.push_back({n, d});
  FullModel full;
  full.dofs = f.dofs;
  full.K = truss_stiffness(f);
  full.M = Eigen::SparseMatrix<double>(full.K.rows(), full.K.cols());
  full.M.setIdentity();
  const PatchNodes p = patch_nodes(f.deck, f.dofs);
  const std::vector<Master> masters = build_patches(f.deck, f.dofs, p, {6, 11}, 100, "job.dof");
  const FullModel tied = tie_patches(full, masters, f.deck);
  ASSERT_EQ(tied.dofs.size(),
            full.dofs.size() - 3 * (masters[0].patch.size() + masters[1].patch.size()) + 12);
  const Eigen::MatrixXd K =
      Eigen::MatrixXd(Eigen::SparseMatrix<double>(tied.K.selfadjointView<Eigen::Upper>()));
  // Rotation about z by w and a translation t: u = t + w x x at a node, t
  // and w at a master's rows.
  const Eigen::Vector3d t(0.3, -0.2, 0.1), w(0.01, 0.02, -0.03);
  Eigen::VectorXd u(tied.dofs.size());
  std::map<int, const Master*> master_of;
  for (const Master& m : masters) master_of[m.rot_node] = &m;
  for (size_t r = 0; r < tied.dofs.size(); ++r) {
    const DofId& d = tied.dofs[r];
    if (master_of.count(d.node) != 0) {
      u(static_cast<Eigen::Index>(r)) = w(d.dir - 1);
      continue;
    }
    const Eigen::Vector3d v = t + w.cross(f.deck.nodes.at(d.node));
    u(static_cast<Eigen::Index>(r)) = v(d.dir - 1);
  }
  EXPECT_LT((K * u).norm(), 1e-12 * K.norm() * u.norm());
  // A wrong sign of the rotation's arm strains the patch.
  u(static_cast<Eigen::Index>(tied.dofs.size()) - 1) *= -1.0;
  EXPECT_GT((K * u).norm(), 1e-6 * K.norm() * u.norm());
  // The bound of the summed terms is at least their size.
  const Eigen::MatrixXd A =
      Eigen::MatrixXd(Eigen::SparseMatrix<double>(tied.K_abs.selfadjointView<Eigen::Upper>()));
  EXPECT_TRUE((A.array() >= K.cwiseAbs().array() - 1e-12).all());
}

}  // namespace
}  // namespace kavir::ccx
