// The dynamic check with its lowest modes from the partial solver against the
// same check with the full reduction, on generated jobs: the same frequencies
// and MAC matrices to 1e-9.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "job_store.h"
#include "modal/lowest_modes.h"
#include "modal/lowest_modes_blocks.h"
#include "modal/mass_matrix.h"
#include "modal/modal_check.h"
#include "modal/rigid_modes.h"

namespace kavir {
namespace {

using testing::fill_true_model;
using testing::make_job;
using testing::StoredJob;

struct Job {
  const char* what;
  genjob::JobPlan plan;
  bool poor_fit;  // bodies and centres of mass moved off the true model
  bool free;      // the stiffness matrix without its supports
  bool partial;   // the partial way takes the job (else the order is too small)
};

double round9(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.8E", v);
  return std::strtod(buf, nullptr);
}

// K with the rigid motions of the nodes taken out (K Q with Q the
// M-orthogonal projection off them, made symmetric): a free structure,
// printed to 9 digits like the listings.
void make_free(StoredJob& job) {
  const int nb = job.S.NMASS, n = 6 * nb;
  const Eigen::MatrixXd K = stiffness_matrix(job.C, n), M = mass_matrix(job.S);
  std::vector<Eigen::Vector3d> pos;
  for (int i = 1; i <= nb; ++i) pos.emplace_back(job.S.NODEX(i), job.S.NODEY(i), job.S.NODEZ(i));
  const Eigen::MatrixXd R = rigid_motions(pos);
  const Eigen::MatrixXd Q =
      Eigen::MatrixXd::Identity(n, n) - R * (R.transpose() * M * R).ldlt().solve(R.transpose() * M);
  const Eigen::MatrixXd F = Q.transpose() * K * Q;
  for (int r = 1; r <= n; ++r)
    for (int c = r; c <= n; ++c)
      job.C.KMAT(packed_index(n, r, c)) = round9(0.5 * (F(r - 1, c - 1) + F(c - 1, r - 1)));
}

DynamicCheck check_by(ModesPath path, const StoredJob& job) {
  set_modes_path(path);
  DynamicCheck d = check_dynamics(job.S, job.C);
  set_modes_path(ModesPath::kPartial);
  return d;
}

TEST(LowestModesInTheCheck, FrequenciesAndMacAsWithTheFullReduction) {
  using genjob::JobPlan;
  const Job jobs[] = {
      {"1 body", JobPlan{.nmass = 1, .neig = 3, .seed = 3}, false, false, false},
      {"7 bodies", JobPlan{.nmass = 7, .neig = 5, .seed = 5, .kind = -1, .norm = 1}, false, false,
       true},
      {"12 bodies", JobPlan{.nmass = 12, .neig = 4, .seed = 11, .norm = 1}, true, false, true},
      {"50 bodies", JobPlan{.nmass = 50, .neig = 10, .seed = 2, .kind = 1}, false, false, true},
      {"50 bodies, poor fit", JobPlan{.nmass = 50, .neig = 10, .seed = 4}, true, false, true},
      {"50 bodies, mm-t-s",
       JobPlan{.nmass = 50, .neig = 10, .seed = 6, .mass_factor = 1e-3, .length_factor = 1e3}, true,
       false, true},
      // The true model only: with own moments this small, centres of mass
      // moved off it make the spectrum span 1e12, where the full reduction
      // keeps fewer digits than compared here (lowest_modes_test,
      // WideSpectrum).
      {"50 bodies, own moments 1e-6 of m L^2",
       JobPlan{.nmass = 50, .neig = 10, .seed = 7, .moment_factor = 1e-6}, false, false, true},
      {"50 bodies, own moments 1e2 of m L^2, mm-t-s",
       JobPlan{.nmass = 50,
               .neig = 10,
               .seed = 8,
               .mass_factor = 1e-3,
               .length_factor = 1e3,
               .moment_factor = 1e2},
       true, false, true},
      {"40 bodies, free", JobPlan{.nmass = 40, .neig = 8, .seed = 9}, true, true, true},
      {"50 bodies, free, mm-t-s",
       JobPlan{.nmass = 50, .neig = 10, .seed = 10, .mass_factor = 1e-3, .length_factor = 1e3},
       false, true, true},
  };
  for (const Job& j : jobs) {
    SCOPED_TRACE(j.what);
    std::string error;
    std::unique_ptr<StoredJob> job = make_job(j.plan, &error);
    ASSERT_TRUE(job) << error;
    fill_true_model(job->truth, job->S, job->C);
    const int nb = job->S.NMASS;
    if (j.poor_fit)
      for (int b = 1; b <= nb; ++b) {
        for (int p = 4 * b - 3; p <= 4 * b; ++p) job->S.BODYPROP(p) *= 1.0 + 0.4 * std::sin(p);
        job->S.OFFX(b) = 0.02 * std::cos(b) * j.plan.length_factor;
        job->S.OFFZ(b) = -0.01 * std::sin(2 * b) * j.plan.length_factor;
      }
    if (j.free) make_free(*job);

    const DynamicCheck full = check_by(ModesPath::kFull, *job);
    const DynamicCheck part = check_by(ModesPath::kPartial, *job);
    ASSERT_EQ(full.state, CheckState::kDone) << full.reason;
    ASSERT_EQ(part.state, CheckState::kDone) << part.reason;
    EXPECT_EQ(part.reason, full.reason);
    EXPECT_EQ(part.rigid_modes, j.free ? 6 : 0);
    EXPECT_EQ(part.rigid_modes, full.rigid_modes);
    ASSERT_EQ(part.modes.size(), full.modes.size());
    ASSERT_EQ(part.mac.size(), full.mac.size());
    for (size_t k = 0; k < full.modes.size(); ++k) {
      const ModeComparison &f = full.modes[k], &p = part.modes[k];
      EXPECT_EQ(p.lumped_mode, f.lumped_mode) << k;
      EXPECT_EQ(p.note, f.note) << k;
      ASSERT_EQ(p.lumped_hz.has_value(), f.lumped_hz.has_value()) << k;
      if (f.lumped_hz) {
        EXPECT_NEAR(*p.lumped_hz, *f.lumped_hz, 1e-9 * *f.lumped_hz) << k;
      }
      ASSERT_EQ(p.rel_diff.has_value(), f.rel_diff.has_value()) << k;
      if (f.rel_diff) {
        EXPECT_NEAR(*p.rel_diff, *f.rel_diff, 1e-9 * (1.0 + std::abs(*f.rel_diff))) << k;
      }
      // A MAC lies in [0, 1]: 1e-9 of that scale.
      const auto &fm = full.mac[k], &pm = part.mac[k];
      ASSERT_EQ(pm.size(), fm.size()) << k;
      for (size_t c = 0; c < fm.size(); ++c) {
        ASSERT_EQ(pm[c].has_value(), fm[c].has_value()) << k << " " << c;
        if (fm[c]) {
          EXPECT_NEAR(*pm[c], *fm[c], 1e-9) << k << " " << c;
        }
      }
    }
    // The comparison is one of the two ways where it should be.
    std::vector<Block6> blocks;
    for (int b = 1; b <= nb; ++b) blocks.push_back(body_block(job->S, b));
    const Eigen::MatrixXd K = stiffness_matrix(job->C, 6 * nb);
    EXPECT_EQ(lowest_modes(K, blocks, j.plan.neig + part.rigid_modes).path,
              j.partial ? ModesPath::kPartial : ModesPath::kFull);
  }
}

}  // namespace
}  // namespace kavir
