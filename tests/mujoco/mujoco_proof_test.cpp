// The MuJoCo model a run writes, proved with MuJoCo 2.2.2 itself: loaded by
// its own loader, linearised at rest (the mass matrix from mj_fullM, the
// stiffness from its passive forces by central differences of the joint
// positions), its eigenfrequencies must be those of kavir's dynamic check;
// and a free vibration started in the shape of the first elastic mode must
// swing at that mode's frequency. On the example job, and on a CalculiX
// bracket clamped (millimetre, tonne, second) and free (SI).
#include <gtest/gtest.h>
#include <mujoco/mujoco.h>

#include <Eigen/Dense>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <numbers>

#include "ccx/import_job.h"
#include "ccx_decks.h"
#include "files.h"
#include "job_run.h"
#include "temp_dir.h"

namespace kavir::testing {
namespace {

struct Loaded {
  std::unique_ptr<mjModel, void (*)(mjModel*)> m{nullptr, mj_deleteModel};
  std::unique_ptr<mjData, void (*)(mjData*)> d{nullptr, mj_deleteData};
};

Loaded load(const fs::path& file, std::string* error) {
  Loaded l;
  char err[1000] = "";
  l.m.reset(mj_loadXML(file.string().c_str(), nullptr, err, sizeof err));
  if (!l.m) {
    *error = err;
    return l;
  }
  l.d.reset(mj_makeData(l.m.get()));
  return l;
}

// The mass matrix at rest and the stiffness -d(qfrc_passive)/dq.
void linearise(const mjModel* m, mjData* d, Eigen::MatrixXd& M, Eigen::MatrixXd& K) {
  const int nv = m->nv;
  mj_resetData(m, d);
  mj_forward(m, d);
  std::vector<mjtNum> dense(static_cast<size_t>(nv) * nv);
  mj_fullM(m, dense.data(), d->qM);
  M = Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
      dense.data(), nv, nv);
  K.resize(nv, nv);
  const double h = 1e-2;  // the tendons' forces are linear in the joint positions
  for (int j = 0; j < nv; ++j) {
    Eigen::VectorXd f[2];
    for (int s = 0; s < 2; ++s) {
      mj_resetData(m, d);
      d->qpos[j] = s == 0 ? h : -h;
      mj_forward(m, d);
      f[s] = Eigen::Map<Eigen::VectorXd>(d->qfrc_passive, nv);
    }
    K.col(j) = -(f[0] - f[1]) / (2 * h);
  }
  K = 0.5 * (K + K.transpose()).eval();
}

// The frequency of a free vibration started in the shape phi: the modal
// coordinate phi' M q over ten periods of f_expected, from its zero
// crossings.
double swing_frequency(const mjModel* m, mjData* d, const Eigen::VectorXd& phi,
                       const Eigen::MatrixXd& M, double f_expected) {
  const int nv = m->nv;
  mj_resetData(m, d);
  for (int j = 0; j < nv; ++j) d->qpos[j] = 1e-6 * phi[j];
  const Eigen::VectorXd w = M * phi;
  const double h = m->opt.timestep;
  const long steps = static_cast<long>(10.0 / f_expected / h) + 2;
  double prev = w.dot(phi) * 1e-6, first = -1.0, last = -1.0;
  int crossings = 0;
  for (long s = 0; s < steps; ++s) {
    mj_step(m, d);
    const double now = w.dot(Eigen::Map<Eigen::VectorXd>(d->qpos, nv));
    if ((prev > 0.0) != (now > 0.0)) {
      const double t = d->time - h * now / (now - prev);
      if (first < 0.0)
        first = t;
      else
        ++crossings;
      last = t;
    }
    prev = now;
  }
  return crossings > 0 ? crossings / (2.0 * (last - first)) : 0.0;
}

// A job in dir: its MuJoCo model against its result file.
void prove(const fs::path& dir, const std::string& job) {
  JobRun r;
  ASSERT_EQ(r.go(dir, job), 0);
  const nlohmann::json result = nlohmann::json::parse(read_file(dir / (job + ".json")));
  ASSERT_EQ(result["mujoco"]["file"], job + "_mujoco.xml");
  std::string error;
  Loaded l = load(dir / (job + "_mujoco.xml"), &error);
  ASSERT_TRUE(l.m) << error;
  const nlohmann::json& check = result["dynamic_check"];
  ASSERT_EQ(check["state"], "done");
  const int nbody = static_cast<int>(result["bodies"].size());
  ASSERT_EQ(l.m->nv, 6 * nbody);
  EXPECT_EQ(l.m->njnt, 6 * nbody);
  EXPECT_LE(l.m->ntendon, 6 * nbody);
  EXPECT_EQ(l.m->opt.gravity[2], 0.0);

  Eigen::MatrixXd M, K;
  linearise(l.m.get(), l.d.get(), M, K);
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::MatrixXd> eig(K, M);
  ASSERT_EQ(eig.info(), Eigen::Success);
  const Eigen::VectorXd& lambda = eig.eigenvalues();
  const int rigid = check["rigid_body_modes"];
  // The rigid-body modes have no spring: eigenvalues at rounding level.
  for (int k = 0; k < rigid; ++k)
    EXPECT_LT(std::abs(lambda[k]), 1e-8 * lambda[rigid]) << "rigid-body mode " << k + 1;
  int compared = 0;
  for (const nlohmann::json& mode : check["modes"]) {
    if (!mode["lumped_hz"].is_number()) continue;
    const int j = mode["lumped_mode"];
    const double f = std::sqrt(lambda[rigid + j - 1]) / (2 * std::numbers::pi);
    const double expected = mode["lumped_hz"];
    EXPECT_NEAR(f, expected, 1e-6 * expected) << "lumped mode " << j;
    ++compared;
  }
  EXPECT_GT(compared, 0);

  // Free vibration in mode 1's shape.
  double f1 = 0.0;
  for (const nlohmann::json& mode : check["modes"])
    if (mode["lumped_mode"] == 1) f1 = mode["lumped_hz"];
  ASSERT_GT(f1, 0.0);
  const double swing = swing_frequency(l.m.get(), l.d.get(), eig.eigenvectors().col(rigid), M, f1);
  EXPECT_NEAR(swing, f1, 0.005 * f1) << "over ten periods";
}

TEST(MujocoModel, TheExampleJob) {
  const fs::path dir = temp_dir("mujoco_beam");
  const fs::path src = fs::path(KAVIR_SOURCE_DIR) / "examples";
  for (const char* f : {"beam.fms", "beam_m.lis", "beam_n.lis", "beam_e.lis"})
    fs::copy_file(src / f, dir / f);
  prove(dir, "beam");
}

TEST(MujocoModel, CalculixBrackets) {
  if (!have_ccx()) GTEST_SKIP() << "ccx (Debian package calculix-ccx) is not installed";
  struct Case {
    const char* name;
    DeckPlan plan;
  };
  const Case cases[] = {
      {"clamped_mm_t_s", {.shape = DeckPlan::Shape::kBracket, .supported = true, .si = false}},
      {"free_si", {.shape = DeckPlan::Shape::kBracket, .supported = false, .si = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = temp_dir(std::string("mujoco_") + c.name);
    write_deck(dir, "model", c.plan);
    std::string log;
    ASSERT_TRUE(run_ccx(dir, "model", &log)) << log;
    ccx::ImportOptions opt;
    opt.job = (dir / "model").string();
    ccx::import_job(opt);
    prove(dir, "model_kavir");
  }
}

}  // namespace
}  // namespace kavir::testing
