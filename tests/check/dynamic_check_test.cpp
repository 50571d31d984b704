// The dynamic check on the true lumped model of generated jobs: the model the
// FE eigenpairs were computed from must give them back, to the precision of
// the printed listings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "frame_model.h"
#include "job_store.h"
#include "modal/modal_check.h"

namespace kavir {
namespace {

using testing::fill_true_model;
using testing::make_job;
using testing::StoredJob;

struct Case {
  int n, neig, kind, norm;
  unsigned seed;
};

// The store of a generated job with the true bodies as the fit result (each
// centre of mass at its node) and the stiffness matrix as printed.
std::unique_ptr<StoredJob> true_model(const Case& c) {
  const genjob::JobPlan plan{
      .name = "dyn", .nmass = c.n, .neig = c.neig, .seed = c.seed, .kind = c.kind, .norm = c.norm};
  std::string error;
  auto job = make_job(plan, &error);
  EXPECT_TRUE(job) << error;
  if (!job) return job;
  fill_true_model(job->truth, job->S, job->C);
  return job;
}

TEST(DynamicCheck, TrueModelReproducesTheFeEigenpairs) {
  const Case cases[] = {{1, 3, 2, 0, 3}, {7, 5, -1, 1, 5}, {12, 4, 2, 1, 11}, {50, 10, 1, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << c.n << " neig " << c.neig);
    auto job = true_model(c);
    ASSERT_TRUE(job);
    const DynamicCheck d = check_dynamics(job->S, job->C);
    ASSERT_EQ(d.state, CheckState::kDone) << d.reason;
    EXPECT_EQ(d.order, 6 * c.n);
    ASSERT_EQ(static_cast<int>(d.modes.size()), c.neig);
    for (int k = 1; k <= c.neig; ++k) {
      const ModeComparison& m = d.modes[static_cast<size_t>(k - 1)];
      ASSERT_TRUE(m.rel_diff) << k << ": " << m.note;
      EXPECT_LT(std::abs(*m.rel_diff), 1e-5) << k;
      EXPECT_NEAR(*m.fe_hz, std::sqrt(job->C.OMEGA2(k)) / (2.0 * 3.14159265358979323846), 1e-12);
      for (int j = 1; j <= c.neig; ++j) {
        const auto& mac = d.mac[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)];
        ASSERT_TRUE(mac);
        if (j == k)
          EXPECT_GT(*mac, 1.0 - 1e-5) << k;
        else
          EXPECT_LT(*mac, 1e-5) << k << " " << j;
      }
    }
  }
}

TEST(DynamicCheck, OffsetsShiftTheFrequencies) {
  // The same model with the centres of mass moved off the nodes is another
  // model: the check must see it (the offsets enter the mass matrix).
  auto job = true_model({7, 4, 2, 0, 9});
  ASSERT_TRUE(job);
  for (int i = 1; i <= 7; ++i) job->S.OFFZ(i) = 0.2;
  const DynamicCheck d = check_dynamics(job->S, job->C);
  ASSERT_EQ(d.state, CheckState::kDone);
  double largest = 0.0;
  for (const auto& m : d.modes) largest = std::max(largest, std::abs(m.rel_diff.value_or(0.0)));
  EXPECT_GT(largest, 1e-3);
}

TEST(DynamicCheck, AbsentOrFailedWithItsReason) {
  struct Variant {
    const char* what;
    void (*change)(ModelStore&, CommonArea&);
    CheckState state;
    const char* reason;
  };
  const Variant variants[] = {
      {"KIND 0", [](ModelStore& S, CommonArea&) { S.KIND = 0; }, CheckState::kAbsent,
       "Keine Eigenvektoren gelesen (NEIG x KIND = 0)"},
      {"NEIG 0", [](ModelStore& S, CommonArea&) { S.NEIG = 0; }, CheckState::kAbsent,
       "Keine Eigenvektoren gelesen (NEIG x KIND = 0)"},
      {"FECODE 1", [](ModelStore&, CommonArea& C) { C.FECODE = 1; }, CheckState::kAbsent,
       "Keine FE-Daten gelesen (FEM-Code nicht 0)"},
      {"zero mass", [](ModelStore& S, CommonArea&) { S.BODYPROP(4 * 3 - 3) = 0.0; },
       CheckState::kFailed, "Koerper 3: Masse nicht positiv"},
      {"zero moments",
       [](ModelStore& S, CommonArea&) { S.BODYPROP(2) = S.BODYPROP(3) = S.BODYPROP(4) = 0.0; },
       CheckState::kFailed, "Koerper 1: Massenmatrix singulaer oder indefinit"},
  };
  for (const Variant& v : variants) {
    auto job = true_model({4, 2, 2, 0, 4});
    ASSERT_TRUE(job);
    v.change(job->S, job->C);
    const DynamicCheck d = check_dynamics(job->S, job->C);
    EXPECT_EQ(d.state, v.state) << v.what;
    EXPECT_EQ(d.reason, v.reason) << v.what;
    EXPECT_TRUE(d.modes.empty()) << v.what;
  }
}

TEST(DynamicCheck, NegativeEigenvaluesGiveNoFrequency) {
  auto job = true_model({2, 2, 2, 0, 6});
  ASSERT_TRUE(job);
  job->C.OMEGA2(1) = -4.0;
  const int n = 12;
  for (int r = 1; r <= n; ++r)  // an indefinite stiffness: every eigenvalue negative
    for (int c = r; c <= n; ++c) job->C.KMAT(packed_index(n, r, c)) *= -1.0;
  const DynamicCheck d = check_dynamics(job->S, job->C);
  ASSERT_EQ(d.state, CheckState::kDone);
  EXPECT_FALSE(d.modes[0].fe_hz);
  EXPECT_FALSE(d.modes[0].lumped_hz);
  EXPECT_FALSE(d.modes[0].rel_diff);
  EXPECT_NE(d.modes[0].note.find("FE-Eigenwert negativ"), std::string::npos);
  EXPECT_NE(d.modes[1].note.find("Ersatzmodells negativ"), std::string::npos);
}

// One body (m 1, J 1, centre of mass at the node, so M = I) on ground
// springs, against FE eigenpairs written by hand: every expected value is
// worked out on paper. A spring of 0 leaves that motion free.
struct OneBody {
  const char* what;
  double spring_hz[6];  // sqrt(k)/2 pi per dof ux..rz; 0: no spring
  int fe_modes;
  double fe_hz[2];
  int fe_dof[2];  // FE eigenvector k is the unit motion of this dof
  int rigid;
  int lumped_mode[2];
  double rel_diff[2];
};

TEST(DynamicCheck, HandMadeOneBodyModels) {
  const OneBody cases[] = {
      // (11 - 10) / 10: the FE frequency is the divisor (1/11 with the lumped one).
      {"FE 10 Hz, lumped 11 Hz", {11, 30, 40, 50, 60, 70}, 1, {10, 0}, {0, 0}, 0, {1, 0}, {0.1, 0}},
      // Lumped uy (9 Hz) below ux (11 Hz), the FE modes the other way round:
      // paired by shape, FE 1 (ux) with lumped mode 2, FE 2 (uy) with mode 1.
      {"crossing modes", {11, 9, 40, 50, 60, 70}, 2, {10, 12}, {0, 1}, 0, {2, 1}, {0.1, -0.25}},
      // Only ux held: five rigid-body modes left out, ux is the first elastic mode.
      {"five motions free", {11, 0, 0, 0, 0, 0}, 1, {10, 0}, {0, 0}, 5, {1, 0}, {0.1, 0}},
      {"free in rz only", {11, 30, 40, 50, 60, 0}, 2, {10, 20}, {0, 1}, 1, {1, 2}, {0.1, 0.5}},
      // The FE modes set the scale: rz held at 0.5 Hz against a lowest FE
      // mode of 10 Hz is a rigid-body motion that rounding left a stiffness;
      // at 3.5 Hz (above a third of 10 Hz) it is the lowest elastic mode, the
      // one FE 1 is compared with.
      {"rz far below the FE modes",
       {11, 30, 40, 50, 60, 0.5},
       1,
       {10, 0},
       {0, 0},
       1,
       {1, 0},
       {0.1, 0}},
      {"rz of the order of the FE modes",
       {11, 30, 40, 50, 60, 3.5},
       1,
       {10, 0},
       {0, 0},
       0,
       {1, 0},
       {-0.65, 0}},
  };
  for (const OneBody& c : cases) {
    SCOPED_TRACE(c.what);
    auto S = std::make_unique<ModelStore>();
    auto C = std::make_unique<CommonArea>();
    S->NMASS = 1;
    S->NEIG = c.fe_modes;
    S->KIND = 2;
    S->NODEX(1) = 0.4;
    S->NODEY(1) = -1.0;
    S->BODYPROP(1) = S->BODYPROP(2) = S->BODYPROP(3) = S->BODYPROP(4) = 1.0;
    for (int d = 1; d <= 6; ++d) {
      const double w = 2.0 * std::numbers::pi * c.spring_hz[d - 1];
      C->KMAT(packed_index(6, d, d)) = w * w;
    }
    for (int k = 1; k <= c.fe_modes; ++k) {
      const double w = 2.0 * std::numbers::pi * c.fe_hz[k - 1];
      C->OMEGA2(k) = w * w;
      S->EIGVEC(k, c.fe_dof[k - 1] + 1) = 1.0;
    }
    const DynamicCheck d = check_dynamics(*S, *C);
    ASSERT_EQ(d.state, CheckState::kDone) << d.reason;
    EXPECT_EQ(d.rigid_modes, c.rigid);
    ASSERT_EQ(static_cast<int>(d.modes.size()), c.fe_modes);
    for (int k = 1; k <= c.fe_modes; ++k) {
      const ModeComparison& m = d.modes[static_cast<size_t>(k - 1)];
      EXPECT_EQ(m.lumped_mode, c.lumped_mode[k - 1]) << k;
      ASSERT_TRUE(m.rel_diff) << k << ": " << m.note;
      EXPECT_NEAR(*m.rel_diff, c.rel_diff[k - 1], 1e-12) << k;
      EXPECT_EQ(m.note, "") << k;
    }
  }
}

double round9(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8E", v);
  return std::strtod(buf, nullptr);
}

// A generated frame without its support (the support member has no
// stiffness), with bodies at its nodes, in SI or millimetre-tonne-second; the
// FE eigenpairs are the elastic modes of the true model, its six rigid-body
// modes left out as an importer leaves them out of the listing. The
// stiffness as printed (9 significant digits).
void fill_free_frame(int n, int neig, double length, ModelStore& S, CommonArea& C) {
  genjob::Rng rng(17);
  genjob::Frame f = genjob::build_frame(n, rng);
  f.support_section = genjob::BeamSection{.e = 0.0, .g = 0.0};
  const Eigen::MatrixXd K = genjob::assemble_stiffness(f, 0.0);
  Eigen::VectorXd m(6 * n);
  for (int i = 0; i < n; ++i) {
    const double mass = f.structural_mass[static_cast<size_t>(i)] + 20.0 + 3.0 * i;
    m.segment<6>(6 * i) << mass, mass, mass, 0.5 + 0.1 * i, 0.7, 0.4 + 0.05 * i;
  }
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> es(K, m.asDiagonal());
  // Units: a length scales translations by `length`, masses by 1/length
  // (t against kg when length is 1000), moments by length, stiffness terms as
  // force (unchanged) x length^((e_i + e_j)/2), e -1 for a translation.
  auto e = [](int i) { return i % 6 < 3 ? -1 : 1; };
  S.NMASS = n;
  S.NEIG = neig;
  S.KIND = 2;
  for (int i = 1; i <= n; ++i) {
    S.NODEX(i) = length * f.pos[static_cast<size_t>(i - 1)].x();
    S.NODEY(i) = length * f.pos[static_cast<size_t>(i - 1)].y();
    S.NODEZ(i) = length * f.pos[static_cast<size_t>(i - 1)].z();
    S.BODYPROP(4 * i - 3) = m(6 * i - 6) / length;
    for (int d = 0; d < 3; ++d) S.BODYPROP(4 * i - 2 + d) = m(6 * i - 3 + d) * length;
  }
  for (int r = 0; r < 6 * n; ++r)
    for (int c = r; c < 6 * n; ++c)
      C.KMAT(packed_index(6 * n, r + 1, c + 1)) =
          round9(K(r, c) * std::pow(length, 0.5 * (e(r) + e(c))));
  for (int k = 1; k <= neig; ++k) {
    C.OMEGA2(k) = es.eigenvalues()(5 + k);
    for (int j = 1; j <= 6 * n; ++j)
      S.EIGVEC(k, j) = es.eigenvectors()(j - 1, 5 + k) * (e(j - 1) < 0 ? length : 1.0);
  }
}

TEST(DynamicCheck, FreeFrameComparesElasticWithElastic) {
  for (double length : {1.0, 1000.0}) {
    SCOPED_TRACE(::testing::Message() << "length unit factor " << length);
    auto S = std::make_unique<ModelStore>();
    auto C = std::make_unique<CommonArea>();
    fill_free_frame(9, 8, length, *S, *C);
    const DynamicCheck d = check_dynamics(*S, *C);
    ASSERT_EQ(d.state, CheckState::kDone) << d.reason;
    EXPECT_EQ(d.rigid_modes, 6);
    EXPECT_EQ(d.reason, "");
    ASSERT_EQ(d.modes.size(), 8u);
    for (int k = 1; k <= 8; ++k) {
      const ModeComparison& m = d.modes[static_cast<size_t>(k - 1)];
      EXPECT_EQ(m.note, "") << k;
      EXPECT_EQ(m.lumped_mode, k);
      ASSERT_TRUE(m.rel_diff) << k;
      EXPECT_LT(std::abs(*m.rel_diff), 1e-6) << k;
      ASSERT_EQ(d.mac[static_cast<size_t>(k - 1)].size(), 8u);
      for (int j = 1; j <= 8; ++j) {
        const auto& mac = d.mac[static_cast<size_t>(k - 1)][static_cast<size_t>(j - 1)];
        ASSERT_TRUE(mac);
        EXPECT_NEAR(*mac, j == k ? 1.0 : 0.0, 1e-6) << k << " " << j;
      }
    }
  }
}

TEST(DynamicCheck, SupportedJobsLeaveNoRigidModesOut) {
  auto job = true_model({7, 5, 2, 0, 5});
  ASSERT_TRUE(job);
  const DynamicCheck d = check_dynamics(job->S, job->C);
  ASSERT_EQ(d.state, CheckState::kDone);
  EXPECT_EQ(d.rigid_modes, 0);
  for (const ModeComparison& m : d.modes) EXPECT_EQ(m.lumped_mode, m.k);
}

}  // namespace
}  // namespace kavir
