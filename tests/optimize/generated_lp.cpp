#include "generated_lp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "optimize/koma.h"
#include "optimize/limits.h"
#include "param_name.h"

namespace kavir::testing {

std::string number_name(double v) {
  if (v == 1.0) return "1";
  const int e = static_cast<int>(std::lround(std::log10(v)));
  return e < 0 ? "1em" + std::to_string(-e) : "1e" + std::to_string(e);
}

std::string model_name(const Model& m) {
  std::string s = "n" + std::to_string(m.n) + "_neig" + std::to_string(m.neig) + "_kind" +
                  testing::signed_name(m.kind) + "_norm" + std::to_string(m.norm) + "_obj" +
                  std::to_string(m.objfun);
  if (m.c != 1.0) s += "_c" + number_name(m.c);
  return s;
}

void PrintTo(const Model& m, std::ostream* os) {
  *os << model_name(m);
}

std::unique_ptr<StoredJob> make_generated(const Units& u, const Model& m, int nstep) {
  const genjob::JobPlan plan{.name = "units",
                             .nmass = m.n,
                             .neig = m.neig,
                             .seed = m.seed,
                             .kind = m.kind,
                             .nvar = 0,
                             .nstep = nstep,
                             .norm = m.norm,
                             .objfun = m.objfun,
                             .mass_factor = u.a,
                             .length_factor = u.b,
                             .moment_factor = m.c};
  std::string error;
  auto job = make_job(plan, &error);
  EXPECT_TRUE(job) << error;
  return job;
}

void perturb_targets(std::uint64_t seed, int neig, TargetVec& T, double spread) {
  std::mt19937_64 gen(seed * 7919 + 17);
  auto p = [&] { return spread * (2.0 * static_cast<double>(gen() >> 11) * 0x1.0p-53 - 1.0); };
  for (int k = 1; k <= 10 + neig; ++k) {
    const double f = 1.0 + p();
    if (k >= 2 && k <= 4) continue;
    T(k) *= f;
  }
}

FirstLp first_lp(const StoredJob& job) {
  const ModelStore& S = job.S;
  FirstLp lp;
  int status = 0;
  KOMA(*lp.A, S.EIGVEC, S.NODEX, S.NODEY, S.NODEZ, BodyVec{}, BodyVec{}, BodyVec{}, S.NMASS, S.NEIG,
       S.KIND, 0, status, job.C);
  EXPECT_EQ(status, 0);
  lp.n = 4 * S.NMASS;
  lp.nclin = lp_row_count(S.NMASS, S.KIND == 0 ? 0 : S.NEIG, S.KIND);
  return lp;
}

}  // namespace kavir::testing
