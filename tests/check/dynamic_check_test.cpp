// The dynamic check on the true lumped model of generated jobs: the model the
// FE eigenpairs were computed from must give them back, to the precision of
// the printed listings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "check/modal_check.h"
#include "job_store.h"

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

}  // namespace
}  // namespace kavir
