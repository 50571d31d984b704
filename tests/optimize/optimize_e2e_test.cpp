// The optimization stage on generated jobs with GLPK: the fit lies in its
// bands, reaches the bisection's resolution when the true lumped model fits,
// and handles an infeasible start and variation passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "job_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/inopt.h"
#include "optimize/koma.h"
#include "optimize/limits.h"
#include "optimize/lp_check.h"
#include "optimize/outopt.h"
#include "param_name.h"
#include "run/platform_memory.h"

namespace kavir {
namespace {

using testing::make_job;
using testing::StoredJob;

struct Case {
  int n, neig, kind, nvar = 0, nstep = 10;
  unsigned seed = 1;
  double sample = 0.0;
};

std::unique_ptr<StoredJob> job_for(const Case& c, double minmass = 1.0) {
  const genjob::JobPlan plan{.name = "opt",
                             .nmass = c.n,
                             .neig = c.neig,
                             .seed = c.seed,
                             .kind = c.kind,
                             .nvar = c.nvar,
                             .nstep = c.nstep,
                             .minmass = minmass,
                             .sample = c.sample};
  std::string error;
  auto job = make_job(plan, &error);
  EXPECT_TRUE(job) << error;
  return job;
}

// The quantities of the fit recomputed from the written bodies with plain
// formulas, apart from the code that builds the LP: sums over the bodies at
// node + offset for the mass, first moments and inertia tensor, and the
// eigenvectors' quadratic forms for the modal masses (and their bilinear
// forms for the coupling terms), with the displacement of each eigenvector
// taken at the body's centre of mass.
struct Recomputed {
  double value[10 + kMaxEig + 1] = {};  // quantity k at [k]
  double size[10 + kMaxEig + 1] = {};   // sum of the magnitudes of its terms
  double coupling[kMaxEig + 1][kMaxEig + 1] = {};
  double coupling_size[kMaxEig + 1][kMaxEig + 1] = {};
};

struct Vec3 {
  double x, y, z;
};

// Displacement of eigenvector j at body i's centre of mass: u + theta x d.
Vec3 displacement(const ModelStore& S, int j, int i) {
  const double ux = S.EIGVEC(j, 6 * i - 5), uy = S.EIGVEC(j, 6 * i - 4),
               uz = S.EIGVEC(j, 6 * i - 3);
  const double tx = S.EIGVEC(j, 6 * i - 2), ty = S.EIGVEC(j, 6 * i - 1), tz = S.EIGVEC(j, 6 * i);
  const double dx = S.OFFX(i), dy = S.OFFY(i), dz = S.OFFZ(i);
  return {ux + ty * dz - tz * dy, uy + tz * dx - tx * dz, uz + tx * dy - ty * dx};
}

Recomputed recompute(const ModelStore& S) {
  Recomputed r;
  auto add = [&](int k, double term) {
    r.value[k] += term;
    r.size[k] += std::abs(term);
  };
  for (int i = 1; i <= S.NMASS; ++i) {
    const double m = S.BODYPROP(4 * i - 3);
    const double jxx = S.BODYPROP(4 * i - 2), jyy = S.BODYPROP(4 * i - 1), jzz = S.BODYPROP(4 * i);
    const double x = S.NODEX(i) + S.OFFX(i), y = S.NODEY(i) + S.OFFY(i), z = S.NODEZ(i) + S.OFFZ(i);
    add(1, m);
    add(2, m * x);
    add(3, m * y);
    add(4, m * z);
    add(5, m * (y * y + z * z));
    add(5, jxx);
    add(6, m * (z * z + x * x));
    add(6, jyy);
    add(7, m * (x * x + y * y));
    add(7, jzz);
    add(8, -m * x * y);
    add(9, -m * x * z);
    add(10, -m * y * z);
    if (S.KIND == 0) continue;
    for (int j = 1; j <= S.NEIG; ++j)
      for (int k = j; k <= S.NEIG; ++k) {
        const Vec3 a = displacement(S, j, i), b = displacement(S, k, i);
        const double terms[4] = {m * (a.x * b.x + a.y * b.y + a.z * b.z),
                                 jxx * S.EIGVEC(j, 6 * i - 2) * S.EIGVEC(k, 6 * i - 2),
                                 jyy * S.EIGVEC(j, 6 * i - 1) * S.EIGVEC(k, 6 * i - 1),
                                 jzz * S.EIGVEC(j, 6 * i) * S.EIGVEC(k, 6 * i)};
        for (double t : terms) {
          if (j == k) {
            add(10 + j, t);
          } else {
            r.coupling[j][k] += t;
            r.coupling_size[j][k] += std::abs(t);
          }
        }
      }
  }
  return r;
}

// v within [lo, hi] up to 1e-6 of the larger of its bounds and of the sum of
// its terms' magnitudes (rounding of the solver's answer and of the sums).
::testing::AssertionResult in_band(const char* what, double v, double lo, double hi, double size) {
  const double tol = 1e-6 * std::max({std::abs(lo), std::abs(hi), size});
  if (v >= lo - tol && v <= hi + tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << what << " = " << v << " not in [" << lo << ", " << hi << "] (tolerance " << tol << ")";
}

// The fitted quantities of the final model within the bands at EPSEND,
// written out here: M within T (1 -+ eps/4), first moments and inertia
// tensor within T -+ (eps |T| + eps) (when the LP has the global rows), each
// modal mass within T -+ eps |T| and each coupling term within -+eps (KIND >
// 0); every mass within [0.01 MINMASS M, M] and every own moment within
// [1e-5 J, J] of its target; and ACHIEVED equal to the recomputed values.
void expect_quantities_in_bands(const ModelStore& S) {
  const Recomputed r = recompute(S);
  const double eps = S.EPSEND;
  const auto& T = S.TARGET;
  const bool globals = S.KIND == 0 || std::abs(S.KIND) == 2;
  const char* names[11] = {"",     "M",    "S_x",  "S_y",  "S_z", "J_xx",
                           "J_yy", "J_zz", "J_xy", "J_xz", "J_yz"};
  for (int k = 1; k <= 10; ++k) {
    EXPECT_NEAR(S.ACHIEVED(k), r.value[k], 1e-9 * (r.size[k] + 1)) << names[k];
    if (!globals) continue;
    const double w = k == 1 ? 0.25 * eps * T(1) : eps * std::abs(T(k)) + eps;
    EXPECT_TRUE(in_band(names[k], r.value[k], T(k) - w, T(k) + w, r.size[k]));
  }
  for (int j = 1; S.KIND != 0 && j <= S.NEIG; ++j) {
    const std::string what = "modal mass " + std::to_string(j);
    EXPECT_NEAR(S.ACHIEVED(10 + j), r.value[10 + j], 1e-9 * (r.size[10 + j] + 1)) << what;
    const double w = eps * std::abs(T(10 + j));
    EXPECT_TRUE(
        in_band(what.c_str(), r.value[10 + j], T(10 + j) - w, T(10 + j) + w, r.size[10 + j]));
    for (int k = j + 1; S.KIND > 0 && k <= S.NEIG; ++k) {
      const std::string pair = "coupling " + std::to_string(j) + "," + std::to_string(k);
      EXPECT_TRUE(in_band(pair.c_str(), r.coupling[j][k], -eps, eps, r.coupling_size[j][k]));
    }
  }
  for (int i = 1; i <= S.NMASS; ++i) {
    const std::string body = "body " + std::to_string(i);
    EXPECT_TRUE(in_band((body + " mass").c_str(), S.BODYPROP(4 * i - 3), 0.01 * S.MINMASS * T(1),
                        T(1), 0.0));
    for (int d = 1; d <= 3; ++d)
      EXPECT_TRUE(in_band((body + " moment " + std::to_string(d)).c_str(),
                          S.BODYPROP(4 * i - 3 + d), 1e-5 * T(4 + d), T(4 + d), 0.0));
  }
}

// The fitted quantities as above, and every row of the final model (matrix
// at the stored offsets) within its bounds at EPSEND: the per-body rows
// (triangle, shape and stiffness rows) are checked only here.
void expect_fit_in_bands(const StoredJob& job) {
  const ModelStore& S = job.S;
  const CommonArea& C = job.C;
  expect_quantities_in_bands(S);
  auto A = std::make_unique<LpMatrix>();
  int status = 0;
  // Positions at node + stored offset (pass 1 adds the offset terms; with
  // zero offsets it equals pass 0).
  BodyVec ox = S.OFFX, oy = S.OFFY, oz = S.OFFZ;
  KOMA(*A, S.EIGVEC, S.NODEX, S.NODEY, S.NODEZ, ox, oy, oz, S.NMASS, S.NEIG, S.KIND, 1, status, C);
  ASSERT_EQ(status, 0);
  BoundVec BL, BU;
  int nclin = 0;
  LIMITS(BL, BU, S.TARGET, S.EPSEND, S.MINMASS, S.NMASS, nclin, S.NEIG, S.KIND, C);
  const int N = 4 * S.NMASS;
  for (int r = 1; r <= nclin; ++r) {
    double act = 0.0, scale = 0.0;
    for (int q = 1; q <= N; ++q) {
      act += (*A)(r, q) * S.BODYPROP(q);
      scale += std::abs((*A)(r, q) * S.BODYPROP(q));
    }
    EXPECT_TRUE(within_band(act, BL(N + r), BU(N + r), scale))
        << "row " << r << " = " << act << " not in [" << BL(N + r) << ", " << BU(N + r) << "]";
  }
}

class FitOnGeneratedJobs : public ::testing::TestWithParam<Case> {};

TEST_P(FitOnGeneratedJobs, LiesInItsBandsAndReachesTheBisectionResolution) {
  const Case c = GetParam();
  auto job = job_for(c);
  ASSERT_TRUE(job);
  MemoryConsole console;
  GlpkSolver solver;
  job->S.CAUSE = 0;
  OUTOPT(job->S, job->C, solver, console);
  ASSERT_EQ(job->S.STATUS, 0);
  EXPECT_EQ(job->C.RETCODE, 0);
  EXPECT_EQ(solver.stats().failures, 0);
  expect_fit_in_bands(*job);
  // Where the bisection ends when the true model fits: a feasible solve
  // takes the bracket down to mid + (hi - mid) SAMPLE, so each step keeps at
  // most (1 + SAMPLE)/2 of it; when every eps tried lies above the eps the
  // true model needs, every solve is feasible and the bisection ends at
  // exactly EPS0 ((1 + SAMPLE)/2)^NSTEP.
  const double resolution = job->S.EPS0 * std::pow(0.5 * (1.0 + c.sample), c.nstep);
  if (job->truth.feasible) {
    EXPECT_LE(job->S.EPSEND, resolution * (1 + 1e-12))
        << "true model needs eps " << job->truth.eps_needed;
    if (job->truth.eps_needed < resolution * (1 - 1e-9)) {
      EXPECT_NEAR(job->S.EPSEND, resolution, 1e-12 * resolution);
    }
  }
  ASSERT_FALSE(console.progress_values.empty());
  EXPECT_LE(console.progress_values.back(), 1.0);
  if (c.nvar == 0) {
    EXPECT_EQ(static_cast<int>(console.progress_values.size()), c.nstep + 1);
    EXPECT_EQ(job->S.CAUSE, 0);
  }
}

const Case kCases[] = {Case{.n = 1, .neig = 1, .kind = 2, .seed = 3},
                       Case{.n = 4, .neig = 0, .kind = 0, .seed = 5},
                       Case{.n = 12, .neig = 4, .kind = 1, .seed = 7},
                       Case{.n = 12, .neig = 4, .kind = -1, .nvar = 2, .seed = 8},
                       Case{.n = 12, .neig = 4, .kind = 2, .nvar = 3, .seed = 9},
                       Case{.n = 20, .neig = 6, .kind = -2, .nstep = 12, .seed = 10},
                       Case{.n = 30, .neig = 8, .kind = 2, .seed = 11, .sample = 0.3},
                       Case{.n = 50, .neig = 10, .kind = 2, .seed = 12},
                       Case{.n = 50, .neig = 10, .kind = 0, .nvar = 4, .seed = 13},
                       Case{.n = 50, .neig = 10, .kind = -2, .nvar = 2, .nstep = 16, .seed = 14},
                       Case{.n = 8, .neig = 0, .kind = 1, .nvar = 2, .seed = 15}};

// The case's name in the test list and in failure messages.
void PrintTo(const Case& c, std::ostream* os) {
  *os << "n" << c.n << "_neig" << c.neig << "_kind" << testing::signed_name(c.kind) << "_nvar"
      << c.nvar << "_nstep" << c.nstep << (c.sample != 0.0 ? "_sample" : "");
}

INSTANTIATE_TEST_SUITE_P(SizesAndKinds, FitOnGeneratedJobs, ::testing::ValuesIn(kCases),
                         ::testing::PrintToStringParamName());

// The bisection decided by eps* against the bisection by solves: the same
// eps for every pass, EPSEND, CAUSE and return code. The bodies are the
// same unless the optimum at the last accepted eps is degenerate (another
// vertex of the same objective); then the objective agrees to 1e-9 and both
// fits lie in their bands. With variation passes the bodies of a pass feed
// the next one, so there they must be the same.
class BothBisections : public ::testing::TestWithParam<Case> {};

double objective(const ModelStore& S, const CommonArea& C) {
  ColVec w, c;
  for (int q = 1; q <= 4 * S.NMASS; ++q) w(q) = 1.0;
  cost_vector(C.OBJFUN, w, S.NMASS, c);
  double sum = 0.0;
  for (int q = 1; q <= 4 * S.NMASS; ++q) sum += c(q) * S.BODYPROP(q);
  return sum;
}

TEST_P(BothBisections, EndTheSame) {
  const Case c = GetParam();
  auto by_star = job_for(c);
  auto by_solves = job_for(c);
  ASSERT_TRUE(by_star && by_solves);
  MemoryConsole console_star, console_solves;
  GlpkSolver s1, s2;
  OptimizeOptions solves;
  solves.bisection = OptimizeOptions::Bisection::kSolves;
  OUTOPT(by_star->S, by_star->C, s1, console_star);
  OUTOPT(by_solves->S, by_solves->C, s2, console_solves, solves);
  const ModelStore &A = by_star->S, &B = by_solves->S;
  ASSERT_EQ(A.STATUS, B.STATUS);
  EXPECT_EQ(A.EPSEND, B.EPSEND);
  EXPECT_EQ(A.CAUSE, B.CAUSE);
  EXPECT_EQ(by_star->C.RETCODE, by_solves->C.RETCODE);
  ASSERT_EQ(by_star->C.NPASS, by_solves->C.NPASS);
  for (int p = 1; p <= by_star->C.NPASS; ++p) {
    EXPECT_EQ(by_star->C.PASSEPS(p), by_solves->C.PASSEPS(p)) << "pass " << p - 1;
    // Every pass of these jobs has a feasible point at EPS0, so eps* is
    // known, unless it lies below the smallest eps the bisection can try
    // (every step downwards), where the pass then ends.
    double floor = A.EPS0;
    for (int k = 1; k <= A.NSTEP; ++k) floor *= 0.5 * (1.0 + by_star->C.SAMPLE);
    if (by_star->C.PASSEPSSTAR(p) < 0.0) {
      EXPECT_DOUBLE_EQ(by_star->C.PASSEPS(p), floor) << "pass " << p - 1;
    }
  }
  EXPECT_EQ(console_star.progress_values, console_solves.progress_values);
  EXPECT_LT(s1.stats().solves, s2.stats().solves);
  double largest = 0.0;
  for (int q = 1; q <= 4 * A.NMASS; ++q)
    largest = std::max(largest, std::abs(A.BODYPROP(q) - B.BODYPROP(q)) /
                                    std::max(std::abs(B.BODYPROP(q)), 1e-300));
  if (largest > 1e-9) {
    std::printf("degenerate optimum: bodies differ by %.3g relative\n", largest);
    EXPECT_EQ(c.nvar, 0) << "the bodies of a pass feed the next one";
    const double a = objective(A, by_star->C), b = objective(B, by_solves->C);
    EXPECT_NEAR(a, b, 1e-9 * std::abs(b));
    expect_fit_in_bands(*by_star);
  }
}

INSTANTIATE_TEST_SUITE_P(SizesAndKinds, BothBisections, ::testing::ValuesIn(kCases),
                         ::testing::PrintToStringParamName());

// Every set of solver options the adapter offers reaches the same EPSEND as
// the default one on every job of the table.
struct OptionSet {
  const char* name;
  GlpkOptions options;
};

void PrintTo(const OptionSet& set, std::ostream* os) {
  *os << set.name;
}

std::vector<OptionSet> option_sets() {
  std::vector<OptionSet> sets;
  auto add = [&](const char* name, auto change) {
    GlpkOptions o;
    change(o);
    sets.push_back({name, o});
  };
  add("glpk_scaling", [](GlpkOptions& o) { o.scaling = GlpkOptions::Scaling::kGlpk; });
  add("no_scaling", [](GlpkOptions& o) { o.scaling = GlpkOptions::Scaling::kNone; });
  add("long_step", [](GlpkOptions& o) { o.flip = true; });
  add("textbook_pricing", [](GlpkOptions& o) { o.textbook_pricing = true; });
  add("basis_of_previous_pass", [](GlpkOptions& o) { o.keep_basis = true; });
  add("no_stored_bases", [](GlpkOptions& o) { o.pass_bases = false; });
  add("no_exact_rescue", [](GlpkOptions& o) { o.exact = false; });
  return sets;
}

class SameEpsWithEveryOptionSet : public ::testing::TestWithParam<std::tuple<Case, OptionSet>> {};

TEST_P(SameEpsWithEveryOptionSet, AsTheDefaultOptions) {
  const auto& [c, set] = GetParam();
  auto reference = job_for(c);
  auto job = job_for(c);
  ASSERT_TRUE(reference && job);
  MemoryConsole console;
  GlpkSolver plain, variant(set.options);
  OUTOPT(reference->S, reference->C, plain, console);
  OUTOPT(job->S, job->C, variant, console);
  ASSERT_EQ(job->S.STATUS, 0);
  EXPECT_EQ(job->S.EPSEND, reference->S.EPSEND);
  EXPECT_EQ(job->C.RETCODE, reference->C.RETCODE);
  EXPECT_EQ(variant.stats().failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Solver, SameEpsWithEveryOptionSet,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::ValuesIn(option_sets())),
                         [](const ::testing::TestParamInfo<std::tuple<Case, OptionSet>>& i) {
                           return ::testing::PrintToString(std::get<0>(i.param)) + "_" +
                                  std::get<1>(i.param).name;
                         });

TEST(FitOnGeneratedJobs, InfeasibleStartIsTheLeastInfeasiblePointMarkedForReview) {
  // 12 bodies of at least 11 % of the total mass: 132 % > 100 (1 + 0.25 EPS0).
  for (int kind : {0, 2, -2}) {
    auto job = job_for(Case{12, 3, kind, 2, 10, 21}, 11.0);
    ASSERT_TRUE(job);
    MemoryConsole console;
    GlpkSolver solver;
    OUTOPT(job->S, job->C, solver, console);
    EXPECT_EQ(job->S.STATUS, 0) << kind;
    EXPECT_EQ(job->C.RETCODE, 5) << kind;
    EXPECT_EQ(job->S.EPSEND, job->S.EPS0) << kind;
    EXPECT_EQ(console.progress_values.size(), 1u) << kind;
    // The least infeasible point keeps the variable bounds: every mass at
    // its lower bound, the total mass as close to the target as they allow.
    const double mlo = 0.11 * job->S.TARGET(1);
    for (int i = 1; i <= job->S.NMASS; ++i)
      EXPECT_NEAR(job->S.BODYPROP(4 * i - 3), mlo, 1e-9 * mlo) << kind;
    EXPECT_NEAR(job->S.ACHIEVED(1), 12 * mlo, 1e-6 * mlo) << kind;
  }
}

TEST(FitOnGeneratedJobs, AnAnswerOutsideItsBandsIsRescued) {
  // In a small unit system (kg x 1e-3, m x 0.1) GLPK's own scaling lets an
  // answer through that misses a band by more than the check allows; the
  // rescue chain (tightened tolerances on the problem scaled by the answer)
  // mends it and the fit reaches the bisection's resolution all the same.
  const genjob::JobPlan plan{.name = "rescue",
                             .nmass = 12,
                             .neig = 6,
                             .seed = 90,
                             .kind = 1,
                             .objfun = 5,
                             .mass_factor = 1e-3,
                             .length_factor = 0.1};
  std::string error;
  auto job = make_job(plan, &error);
  ASSERT_TRUE(job) << error;
  ASSERT_TRUE(job->truth.feasible);
  MemoryConsole console;
  GlpkOptions options;
  options.scaling = GlpkOptions::Scaling::kGlpk;
  GlpkSolver solver(options);
  // Bisected by solves, so that the solve whose answer needs the rescue is
  // made (the bisection by eps* makes only a few of them).
  OptimizeOptions by_solves;
  by_solves.bisection = OptimizeOptions::Bisection::kSolves;
  OUTOPT(job->S, job->C, solver, console, by_solves);
  ASSERT_EQ(job->S.STATUS, 0);
  EXPECT_GE(solver.stats().rescues, 1);
  EXPECT_EQ(solver.stats().failures, 0);
  EXPECT_EQ(job->C.SOLVER.rescues, solver.stats().rescues);
  EXPECT_LE(job->S.EPSEND, job->S.EPS0 / std::pow(2.0, job->S.NSTEP) * (1 + 1e-12));
  expect_fit_in_bands(*job);
  EXPECT_TRUE(console.messages.empty());
}

TEST(FitOnGeneratedJobs, VariationPassesNeverEndWorseThanOnePass) {
  for (const Case& c : {Case{12, 4, 2, 0, 10, 31}, Case{20, 5, -2, 0, 10, 32},
                        Case{10, 0, 0, 0, 10, 33}, Case{15, 4, 1, 0, 10, 34}}) {
    auto one = job_for(c);
    auto many = job_for(c);
    ASSERT_TRUE(one && many);
    many->S.NVAR = 6;
    MemoryConsole console;
    GlpkSolver s1, s2;
    OUTOPT(one->S, one->C, s1, console);
    OUTOPT(many->S, many->C, s2, console);
    ASSERT_EQ(one->S.STATUS, 0);
    ASSERT_EQ(many->S.STATUS, 0);
    EXPECT_LE(many->S.EPSEND, one->S.EPSEND) << c.n << " kind " << c.kind;
    expect_fit_in_bands(*many);
  }
}

}  // namespace
}  // namespace kavir
