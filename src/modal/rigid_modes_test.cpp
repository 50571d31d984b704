#include "modal/rigid_modes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "frame_model.h"

namespace kavir {
namespace {

// A system of units against SI: lengths and forces in SI are multiplied by
// these factors (millimetre-tonne-second: length 1000, force 1).
struct Units {
  const char* name;
  double length, force;
};
constexpr Units kUnits[] = {{"SI", 1.0, 1.0}, {"mm-t-s", 1000.0, 1.0}, {"in-lbf-s", 39.37, 0.2248}};

// A generated frame's stiffness and node positions in the given units, the
// terms rounded to 9 significant digits as the listings print them.
struct Structure {
  Eigen::MatrixXd K;
  std::vector<Eigen::Vector3d> pos;
};

double round9(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8E", v);
  return std::strtod(buf, nullptr);
}

// Translation dofs: force/length; rotation dofs: force x length; coupling:
// force. So the term (i, j) scales with force x length^((e_i + e_j) / 2),
// e = -1 for a translation and +1 for a rotation.
Structure in_units(const Eigen::MatrixXd& K_si, const std::vector<Eigen::Vector3d>& pos_si,
                   const Units& u) {
  Structure s;
  const int n = static_cast<int>(K_si.rows());
  s.K.resize(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const int e = (i % 6 < 3 ? -1 : 1) + (j % 6 < 3 ? -1 : 1);
      s.K(i, j) = round9(K_si(i, j) * u.force * std::pow(u.length, 0.5 * e));
    }
  for (const Eigen::Vector3d& p : pos_si) s.pos.push_back(u.length * p);
  return s;
}

// The generator's frame of n nodes; free: the support member has no stiffness
// (the members alone).
genjob::Frame frame(int n, unsigned seed, bool free) {
  genjob::Rng rng(seed);
  genjob::Frame f = genjob::build_frame(n, rng);
  if (free) f.support_section = genjob::BeamSection{.e = 0.0, .g = 0.0};
  return f;
}

// |K b| against |K| |b| for every basis vector: the rigid motions are free to
// rounding.
double worst_residual(const Structure& s, const RigidModes& r) {
  double worst = 0.0;
  const double knorm = s.K.norm();
  for (int c = 0; c < r.count; ++c)
    worst = std::max(worst, (s.K * r.basis.col(c)).norm() / (knorm * r.basis.col(c).norm()));
  return worst;
}

TEST(RigidModes, FreeFramesHaveSixSupportedFramesNone) {
  double free_max = 0.0, held_min = 1.0;
  for (int n : {1, 2, 3, 7, 20, 50})
    for (unsigned seed : {1u, 2u, 3u})
      for (const Units& u : kUnits)
        for (bool free : {true, false}) {
          SCOPED_TRACE(::testing::Message() << "n " << n << " seed " << seed << " " << u.name
                                            << (free ? " free" : " supported"));
          const genjob::Frame f = frame(n, seed, free);
          const Structure s = in_units(genjob::assemble_stiffness(f, 0.0), f.pos, u);
          const RigidModes r = rigid_body_modes(s.K, s.pos);
          ASSERT_EQ(r.ratio.size(), 6u);
          EXPECT_EQ(r.count, free ? 6 : 0);
          ASSERT_EQ(r.basis.rows(), 6 * n);
          ASSERT_EQ(r.basis.cols(), r.count);
          if (n > 1) {
            EXPECT_LT(worst_residual(s, r), 1e-8);
          }
          for (double m : r.ratio) {
            if (free) free_max = std::max(free_max, std::abs(m));
            if (!free) held_min = std::min(held_min, m);
          }
        }
  std::printf("free frames: |ratio| <= %.3g; supported frames: ratio >= %.3g\n", free_max,
              held_min);
  EXPECT_LT(free_max, kRigidRatioTolerance / 20.0);
  EXPECT_GT(held_min, kRigidRatioTolerance * 20.0);
}

// Ground springs on some dofs of one node, as stiff as the node's largest
// diagonal term (at least 1 N/m resp. N m: a lone node has none).
void hold(Eigen::MatrixXd& K, int node, std::initializer_list<int> dofs) {
  const double k = std::max(K.diagonal().segment<6>(6 * node).maxCoeff(), 1.0);
  for (int d : dofs) K(6 * node + d, 6 * node + d) += k;
}

// An L-shaped chain of n tubes of 0.1 m (a bracket), free.
genjob::Frame bracket(int n) {
  genjob::Frame f;
  const genjob::BeamSection tube = genjob::tube_section(0.0603, 0.004);
  for (int i = 0; i <= n; ++i) {
    const int bend = n / 2;
    f.pos.push_back(i <= bend ? Eigen::Vector3d(0.1 * i, 0.0, 0.0)
                              : Eigen::Vector3d(0.1 * bend, 0.1 * (i - bend), 0.02 * (i - bend)));
    if (i > 0) f.members.push_back({i - 1, i, tube});
  }
  f.support_point = Eigen::Vector3d(0.0, 0.0, -0.1);  // a support member without stiffness
  f.support_section = genjob::BeamSection{.e = 0.0, .g = 0.0};
  return f;
}

struct Held {
  const char* what;
  genjob::Frame f;
  void (*hold)(Eigen::MatrixXd&);
  int count;
};

TEST(RigidModes, PartlyHeldStructuresKeepTheirFreeMotions) {
  auto single = [](Eigen::Vector3d p) {
    genjob::Frame f;
    f.pos = {p};
    f.support_point = p + Eigen::Vector3d(0.0, 0.0, -0.1);
    f.support_section = genjob::BeamSection{.e = 0.0, .g = 0.0};
    return f;
  };
  const Held cases[] = {
      {"lone node", single({0.3, -2.0, 1.0}), [](Eigen::MatrixXd&) {}, 6},
      {"lone node on translational springs", single({0.3, -2.0, 1.0}),
       [](Eigen::MatrixXd& K) {
         hold(K, 0, {0, 1, 2});
       },
       3},
      {"lone node held in all six", single({0.3, -2.0, 1.0}),
       [](Eigen::MatrixXd& K) {
         hold(K, 0, {0, 1, 2, 3, 4, 5});
       },
       0},
      {"frame on a ball joint", frame(20, 4, true),
       [](Eigen::MatrixXd& K) {
         hold(K, 5, {0, 1, 2});
       },
       3},
      {"frame on a hinge (two ball joints)", frame(20, 4, true),
       [](Eigen::MatrixXd& K) {
         hold(K, 0, {0, 1, 2});
         hold(K, 19, {0, 1, 2});
       },
       1},
      {"frame on rollers in z", frame(12, 6, true),
       [](Eigen::MatrixXd& K) {
         for (int i = 0; i < 12; ++i) hold(K, i, {2});
       },
       3},
      {"bracket clamped at one end", bracket(28),
       [](Eigen::MatrixXd& K) {
         hold(K, 0, {0, 1, 2, 3, 4, 5});
       },
       0},
      {"free bracket", bracket(28), [](Eigen::MatrixXd&) {}, 6},
  };
  for (const Held& c : cases) {
    std::vector<double> si_ratio;
    for (const Units& u : kUnits) {
      SCOPED_TRACE(::testing::Message() << c.what << " " << u.name);
      Eigen::MatrixXd K = genjob::assemble_stiffness(c.f, 0.0);
      c.hold(K);
      const Structure s = in_units(K, c.f.pos, u);
      const RigidModes r = rigid_body_modes(s.K, s.pos);
      EXPECT_EQ(r.count, c.count);
      ASSERT_EQ(r.ratio.size(), 6u);
      if (s.K.norm() > 0.0) {
        EXPECT_LT(worst_residual(s, r), 1e-8);
      }
      // The same ratios in every system of units: those of held motions to
      // the rounding of the printed terms, those of free motions all tiny.
      if (si_ratio.empty()) si_ratio = r.ratio;
      for (size_t j = 0; j < 6; ++j)
        EXPECT_NEAR(r.ratio[j], si_ratio[j], 1e-6 * std::abs(si_ratio[j]) + 1e-8) << j;
      if (std::string(c.what).find("hinge") != std::string::npos && r.count == 1) {
        // A turn about the axis through the two joints: the same rotation at
        // every node, parallel to the axis, and no motion at the joints.
        const Eigen::Vector3d theta = r.basis.col(0).segment<3>(3);
        const Eigen::Vector3d axis = s.pos[19] - s.pos[0];
        EXPECT_LT(theta.cross(axis).norm(), 1e-6 * theta.norm() * axis.norm());
        for (int i = 0; i < 20; ++i)
          EXPECT_LT((r.basis.col(0).segment<3>(6 * i + 3) - theta).norm(), 1e-6 * theta.norm());
        EXPECT_LT(r.basis.col(0).segment<3>(0).norm(), 1e-6 * r.basis.col(0).norm());
      }
    }
  }
}

TEST(RigidModes, TheOriginOfThePositionsDoesNotMatter) {
  const genjob::Frame f = frame(10, 8, true);
  const Eigen::MatrixXd K = genjob::assemble_stiffness(f, 0.0);
  for (const Eigen::Vector3d& shift : {Eigen::Vector3d(0, 0, 0), Eigen::Vector3d(1e4, -3e3, 500)}) {
    std::vector<Eigen::Vector3d> pos;
    for (const Eigen::Vector3d& p : f.pos) pos.push_back(p + shift);
    const RigidModes r = rigid_body_modes(K, pos);
    EXPECT_EQ(r.count, 6) << shift.transpose();
  }
}

// The supports decide which rigid motions can be free at all: a free frame's
// stiffness (K R = 0 for all six) held at points. A motion that moves a held
// translation is no rigid-body mode however soft the structure is (a slender
// clamped plate's lowest mode is not one).
TEST(RigidModes, OnlyMotionsTheSupportsAllowCanBeFree) {
  const genjob::Frame f = frame(8, 21, true);
  const Eigen::MatrixXd K_si = genjob::assemble_stiffness(f, 0.0);
  const Eigen::Vector3d a(0.3, -0.2, 0.1), b(1.7, 0.4, -0.6), c(0.5, 1.9, 0.8);
  auto all_three = [](const Eigen::Vector3d& x) {
    return std::vector<HeldTranslation>{{x, 0}, {x, 1}, {x, 2}};
  };
  auto join = [](std::vector<HeldTranslation> p, const std::vector<HeldTranslation>& q) {
    p.insert(p.end(), q.begin(), q.end());
    return p;
  };
  struct Case {
    const char* name;
    std::vector<HeldTranslation> held;  // in SI
    int free;
  };
  const Case cases[] = {
      {"nothing held", {}, 6},
      {"a roller", {{a, 2}}, 5},
      {"a pin", all_three(a), 3},
      {"a hinge line", join(all_three(a), all_three(b)), 1},
      {"clamped at three points", join(join(all_three(a), all_three(b)), all_three(c)), 0},
      {"held along z at three points", {{a, 2}, {b, 2}, {c, 2}}, 3},
  };
  for (const Units& u : kUnits) {
    const Structure s = in_units(K_si, f.pos, u);
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(u.name) + ", " + k.name);
      std::vector<HeldTranslation> held;
      for (const HeldTranslation& h : k.held) held.push_back({u.length * h.x, h.axis});
      const Eigen::MatrixXd A = admissible_rigid_motions(s.pos, held);
      ASSERT_EQ(A.cols(), k.free);
      const RigidModes r = rigid_body_modes(s.K, s.pos, A);
      EXPECT_EQ(r.count, k.free);
      EXPECT_EQ(static_cast<int>(r.ratio.size()), k.free);
      // Every free motion leaves every held translation where it was.
      const Eigen::MatrixXd R = rigid_motions(s.pos);
      Eigen::Vector3d centre = Eigen::Vector3d::Zero();
      for (const Eigen::Vector3d& p : s.pos) centre += p;
      centre /= static_cast<double>(s.pos.size());
      for (int j = 0; j < A.cols(); ++j) {
        const Eigen::Vector3d t = A.col(j).head<3>(), theta = A.col(j).tail<3>();
        for (const HeldTranslation& h : held) {
          const double move = (t + theta.cross(h.x - centre))(h.axis);
          EXPECT_LT(std::abs(move), 1e-9 * (t.norm() + theta.norm() * (h.x - centre).norm()));
        }
      }
    }
  }
}

TEST(RigidModes, MatrixNotMatchingThePositionsGivesNone) {
  const std::vector<Eigen::Vector3d> two = {{0, 0, 0}, {1, 0, 0}};
  for (const Eigen::MatrixXd& K :
       {Eigen::MatrixXd(Eigen::MatrixXd::Zero(6, 6)),
        Eigen::MatrixXd(Eigen::MatrixXd::Zero(12, 11)),
        Eigen::MatrixXd(Eigen::MatrixXd::Constant(12, 12, std::nan("")))}) {
    const RigidModes r = rigid_body_modes(K, two);
    EXPECT_EQ(r.count, 0);
    EXPECT_TRUE(r.ratio.empty());
    EXPECT_EQ(r.basis.cols(), 0);
  }
  EXPECT_EQ(rigid_body_modes(Eigen::MatrixXd(0, 0), {}).count, 0);
}

}  // namespace
}  // namespace kavir
