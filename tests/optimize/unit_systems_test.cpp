// The optimization stage on generated jobs written in four unit systems and
// with own moments far from the usual share of m L^2. The bisection must end
// within its resolution of eps*, the smallest eps at which the first LP has
// a feasible point, proven apart from the solver under test
// (eps_reference.h); every stored body and row must lie in the bounds of the
// last accepted solve. With KIND +-1 and unit modal masses no band has an
// absolute term, so the fit of one model must end at the same eps in every
// unit system. At the end the run prints a table of eps*, EPSEND and the
// solver's rescues per job.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "eps_reference.h"
#include "generated_lp.h"
#include "job_store.h"
#include "optimize/glpk_solver.h"
#include "optimize/inopt.h"
#include "optimize/koma.h"
#include "optimize/lp_check.h"
#include "optimize/outopt.h"
#include "param_name.h"
#include "run/platform_memory.h"

namespace kavir {
namespace {

using testing::first_lp;
using testing::FirstLp;
using testing::kAllUnits;
using testing::kLarge;
using testing::kMm;
using testing::kSi;
using testing::kSmall;
using testing::make_generated;
using testing::Model;
using testing::model_name;
using testing::perturb_targets;
using testing::StoredJob;
using testing::Units;

struct Row {
  Units units;
  Model model;
};

constexpr int kNstep = 10;

std::unique_ptr<StoredJob> make(const Units& u, const Model& m) {
  return make_generated(u, m, kNstep);
}

// GLPK behind a recorder that keeps the bounds of the last solve that came
// back optimal: those of the stored solution when NVAR is 0.
class RecordingSolver : public LpSolver {
 public:
  void load(int n, int nclin, const LpMatrix& A, const ColVec& c) override {
    glpk.load(n, nclin, A, c);
  }
  LpOutcome solve(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) override {
    const LpOutcome out = glpk.solve(BL, BU, x, act);
    if (out == LpOutcome::kOptimal) {
      accepted_BL = BL;
      accepted_BU = BU;
      ++accepted;
    }
    return out;
  }
  bool least_infeasible(const BoundVec& BL, const BoundVec& BU, ColVec& x, RowVec& act) override {
    ++least;
    return glpk.least_infeasible(BL, BU, x, act);
  }
  LpOutcome min_eps(const EpsBounds& B, double eps_feasible, double eps_floor,
                    double& eps_star) override {
    return glpk.min_eps(B, eps_feasible, eps_floor, eps_star);
  }
  void restart() override { glpk.restart(); }
  SolverCounts counts() const override { return glpk.counts(); }
  std::string failure() const override { return glpk.failure(); }

  GlpkSolver glpk;
  BoundVec accepted_BL, accepted_BU;
  int accepted = 0, least = 0;
};

// The stored bodies within the bounds of the last accepted solve, every row
// of the first LP too, and ACHIEVED equal to the rows it reports.
void expect_within_accepted_bounds(const StoredJob& job, const FirstLp& lp,
                                   const RecordingSolver& rec) {
  const ModelStore& S = job.S;
  const int N = lp.n;
  for (int q = 1; q <= N; ++q)
    EXPECT_TRUE(within_band(S.BODYPROP(q), rec.accepted_BL(q), rec.accepted_BU(q), 0.0))
        << "variable " << q << " = " << S.BODYPROP(q) << " not in [" << rec.accepted_BL(q) << ", "
        << rec.accepted_BU(q) << "]";
  RowVec act, scale;
  for (int r = 1; r <= lp.nclin; ++r) {
    for (int q = 1; q <= N; ++q) {
      act(r) += (*lp.A)(r, q) * S.BODYPROP(q);
      scale(r) += std::abs((*lp.A)(r, q) * S.BODYPROP(q));
    }
    EXPECT_TRUE(within_band(act(r), rec.accepted_BL(N + r), rec.accepted_BU(N + r), scale(r)))
        << "row " << r << " = " << act(r) << " not in [" << rec.accepted_BL(N + r) << ", "
        << rec.accepted_BU(N + r) << "]";
  }
  auto same = [](double achieved, double row, double size) {
    return std::abs(achieved - row) <= 1e-9 * size + 1e-300;
  };
  if (std::abs(S.KIND) != 1) {
    for (int k = 1; k <= 10; ++k)
      EXPECT_PRED3(same, S.ACHIEVED(k), act(k), scale(k)) << "quantity " << k;
  } else {
    // No global rows in the LP: the global values come from the bodies, and
    // must equal the rows of a model that has them.
    FirstLp with_globals;
    int status = 0;
    KOMA(*with_globals.A, S.EIGVEC, S.NODEX, S.NODEY, S.NODEZ, BodyVec{}, BodyVec{}, BodyVec{},
         S.NMASS, S.NEIG, 2 * S.KIND, 0, status, job.C);
    ASSERT_EQ(status, 0);
    for (int k = 1; k <= 10; ++k) {
      double a = 0.0, s = 0.0;
      for (int q = 1; q <= N; ++q) {
        a += (*with_globals.A)(k, q) * S.BODYPROP(q);
        s += std::abs((*with_globals.A)(k, q) * S.BODYPROP(q));
      }
      EXPECT_PRED3(same, S.ACHIEVED(k), a, s) << "quantity " << k;
    }
  }
  for (int j = 1; S.KIND != 0 && j <= S.NEIG; ++j) {
    const int r = modal_row(S.KIND, S.NMASS, j);
    EXPECT_PRED3(same, S.ACHIEVED(10 + j), act(r), scale(r)) << "modal mass " << j;
  }
}

// The job bisected by eps* against the same job bisected by solves: the
// same EPSEND, CAUSE, return code and passes, with the same eps in each.
// True when the bodies differ by more than 1e-9 relative: another vertex of
// a degenerate optimum, which must have the same objective to 1e-9 (both
// fits are checked against their bounds by the caller).
bool compare_with_bisection_by_solves(const StoredJob& star, const StoredJob& solves) {
  const ModelStore &A = star.S, &B = solves.S;
  EXPECT_EQ(A.STATUS, B.STATUS);
  EXPECT_EQ(A.EPSEND, B.EPSEND);
  EXPECT_EQ(A.CAUSE, B.CAUSE);
  EXPECT_EQ(star.C.RETCODE, solves.C.RETCODE);
  EXPECT_EQ(star.C.NPASS, solves.C.NPASS);
  for (int p = 1; p <= std::min(star.C.NPASS, solves.C.NPASS); ++p)
    EXPECT_EQ(star.C.PASSEPS(p), solves.C.PASSEPS(p)) << "pass " << p - 1;
  double largest = 0.0;
  for (int q = 1; q <= 4 * A.NMASS; ++q)
    largest = std::max(largest, std::abs(A.BODYPROP(q) - B.BODYPROP(q)) /
                                    std::max(std::abs(B.BODYPROP(q)), 1e-300));
  if (largest <= 1e-9) return false;
  ColVec w, c;
  for (int q = 1; q <= 4 * A.NMASS; ++q) w(q) = 1.0;
  cost_vector(star.C.OBJFUN, w, A.NMASS, c);
  double a = 0.0, b = 0.0, size = 0.0;
  for (int q = 1; q <= 4 * A.NMASS; ++q) {
    a += c(q) * A.BODYPROP(q);
    b += c(q) * B.BODYPROP(q);
    size += std::abs(c(q) * B.BODYPROP(q));
  }
  EXPECT_NEAR(a, b, 1e-9 * size) << "bodies differ by " << largest << " relative";
  return true;
}

// One line of the table printed at the end of the run.
struct Line {
  std::string job;
  bool perturbed;
  EpsReference ref;
  double epsend;
  int retcode;
  long solves, rescues, exact;
  long solves_by_solves;  // the same job bisected by solves
  bool other_vertex;      // bodies of another optimal vertex than by solves
};
std::vector<Line>& table() {
  static std::vector<Line> lines;
  return lines;
}

class PrintTable : public ::testing::Environment {
 public:
  void TearDown() override {
    if (table().empty()) return;
    std::printf("\n%-38s %-4s %-13s %-13s %-13s %-13s %2s %6s %7s %5s %7s %6s\n", "job", "pert",
                "eps* exact", "eps* from", "eps* to", "EPSEND", "rc", "solves", "rescues", "exact",
                "bisect", "vertex");
    int other = 0;
    for (const Line& l : table()) {
      char exact[32] = "-";
      if (l.ref.exact_run) std::snprintf(exact, sizeof exact, "%.6e", l.ref.exact);
      std::printf("%-38s %-4s %-13s %-13.6e %-13.6e %-13.6e %2d %6ld %7ld %5ld %7ld %6s\n",
                  l.job.c_str(), l.perturbed ? "yes" : "no", exact, l.ref.lo, l.ref.hi, l.epsend,
                  l.retcode, l.solves, l.rescues, l.exact, l.solves_by_solves,
                  l.other_vertex ? "other" : "same");
      other += l.other_vertex;
    }
    std::printf("%d of %zu jobs end on another optimal vertex when bisected by solves\n", other,
                table().size());
  }
};
[[maybe_unused]] const auto* const kTable = ::testing::AddGlobalTestEnvironment(new PrintTable);

// glp_exact on the LP over (x, eps) where it is quick: up to 25 bodies and
// 10 coupling rows (measured: 0.5 s; 30 bodies with 10 eigenvectors up to a
// minute, 8 bodies with 45 coupling rows several minutes), with a time
// limit besides.
bool exact_is_quick(const ModelStore& S) {
  const int coupling = S.KIND > 0 ? S.NEIG * (S.NEIG - 1) / 2 : 0;
  return S.NMASS <= 25 && coupling <= 10;
}
constexpr int kExactMs = 5000;

// Runs the stage (one pass) on the job, unperturbed or with perturbed
// targets, and checks it against eps* and the bounds of its last accepted
// solve. Returns EPSEND (NaN when the job could not be made).
double fit_and_check(const Units& u, const Model& m, bool perturbed) {
  const std::string what = std::string(u.name) + "_" + model_name(m);
  SCOPED_TRACE(what + (perturbed ? " perturbed" : " as generated"));
  auto job = make(u, m);
  if (!job) return std::nan("");
  ModelStore& S = job->S;
  CommonArea& C = job->C;
  if (perturbed) perturb_targets(m.seed, S.NEIG, S.TARGET);
  const FirstLp lp = first_lp(*job);
  const EpsReference ref =
      eps_reference(S, C, *lp.A, lp.n, lp.nclin, exact_is_quick(S) ? kExactMs : 0);
  EXPECT_EQ(ref.problem, "");
  if (perturbed) {
    EXPECT_GT(ref.lo, 0.0) << "the perturbation leaves eps* at 0";
  }
  const double resolution = S.EPS0 / std::pow(2.0, S.NSTEP) * (1 + 1e-12);
  if (ref.exact_run) {
    // The rational answer (of data within 1e-9 of the doubles) in the
    // proven bracket.
    const double slack = 1e-6 * (resolution + ref.hi);
    EXPECT_GE(ref.exact, ref.lo - slack);
    EXPECT_LE(ref.exact, ref.hi + slack);
  }

  // The same job bisected by solves, for comparison.
  auto by_solves = std::make_unique<StoredJob>(*job);
  MemoryConsole console;
  RecordingSolver rec;
  OUTOPT(S, C, rec, console);
  const GlpkStats& st = rec.glpk.stats();
  MemoryConsole console_solves;
  RecordingSolver rec_solves;
  OptimizeOptions solves;
  solves.bisection = OptimizeOptions::Bisection::kSolves;
  OUTOPT(by_solves->S, by_solves->C, rec_solves, console_solves, solves);
  const bool other_vertex = compare_with_bisection_by_solves(*job, *by_solves);
  table().push_back({what, perturbed, ref, S.EPSEND, C.RETCODE, st.solves, st.rescues, st.exact,
                     rec_solves.glpk.stats().solves, other_vertex});

  EXPECT_EQ(S.STATUS, 0);
  EXPECT_EQ(st.failures, 0) << rec.glpk.failure();
  if (!perturbed && job->truth.feasible) {
    EXPECT_EQ(C.RETCODE, 0);
    EXPECT_LE(S.EPSEND, resolution) << "the true model needs eps " << job->truth.eps_needed;
  }
  if (ref.lo > S.EPS0) {
    // No feasible point at EPS0: the least infeasible one, to be reviewed.
    EXPECT_EQ(C.RETCODE, 5) << "eps* >= " << ref.lo;
    EXPECT_EQ(rec.accepted, 0);
    EXPECT_EQ(rec.least, 1);
    return S.EPSEND;
  }
  EXPECT_LE(ref.hi, S.EPS0) << "eps* may lie on either side of EPS0";
  EXPECT_EQ(C.RETCODE, 0) << "eps* <= " << ref.hi;
  // |EPSEND - eps*| within the resolution for every eps* of the bracket.
  EXPECT_LE(S.EPSEND - resolution, ref.lo) << "EPSEND " << S.EPSEND;
  EXPECT_GE(S.EPSEND + resolution, ref.hi) << "EPSEND " << S.EPSEND;
  EXPECT_GE(rec.accepted, 1);
  if (rec.accepted >= 1) expect_within_accepted_bounds(*job, lp, rec);
  if (rec_solves.accepted >= 1) expect_within_accepted_bounds(*by_solves, lp, rec_solves);
  return S.EPSEND;
}

// The case's name in the test list and in failure messages.
void PrintTo(const Row& r, std::ostream* os) {
  *os << r.units.name << "_" << model_name(r.model);
}

class FitInUnitSystem : public ::testing::TestWithParam<Row> {};

TEST_P(FitInUnitSystem, EndsAtTheExactEpsWithinItsBands) {
  const Row& row = GetParam();
  fit_and_check(row.units, row.model, false);
  fit_and_check(row.units, row.model, true);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FitInUnitSystem,
    ::testing::Values(
        Row{kSi, {.n = 1, .neig = 1, .kind = 2, .seed = 101}},
        Row{kMm, {.n = 1, .neig = 0, .kind = 0, .objfun = 4, .seed = 102}},
        Row{kLarge, {.n = 3, .neig = 2, .kind = -2, .norm = 1, .objfun = 5, .seed = 103}},
        Row{kSmall, {.n = 6, .neig = 6, .kind = 2, .norm = 1, .objfun = 1, .seed = 104}},
        Row{kMm, {.n = 12, .neig = 6, .kind = -2, .objfun = 7, .c = 1e-2, .seed = 105}},
        Row{kSmall, {.n = 8, .neig = 4, .kind = 0, .norm = 1, .objfun = 3, .c = 1e-2, .seed = 106}},
        Row{kSi, {.n = 8, .neig = 5, .kind = 2, .norm = 1, .objfun = 2, .c = 1e-3, .seed = 107}},
        Row{kLarge, {.n = 20, .neig = 10, .kind = -2, .objfun = 6, .c = 1e2, .seed = 108}},
        Row{kSmall, {.n = 5, .neig = 10, .kind = -1, .norm = 1, .objfun = 6, .seed = 109}},
        Row{kSi, {.n = 16, .neig = 6, .kind = 1, .norm = 1, .objfun = 5, .c = 1e2, .seed = 110}},
        Row{kMm, {.n = 30, .neig = 10, .kind = 2, .objfun = 3, .seed = 111}},
        Row{kLarge, {.n = 40, .neig = 10, .kind = -2, .objfun = 1, .seed = 112}},
        Row{kSi, {.n = 50, .neig = 10, .kind = 2, .seed = 113}},
        Row{kMm, {.n = 50, .neig = 10, .kind = 2, .norm = 1, .objfun = 2, .c = 1e2, .seed = 114}}),
    ::testing::PrintToStringParamName());

class SameEpsInEveryUnitSystem : public ::testing::TestWithParam<Model> {};

TEST_P(SameEpsInEveryUnitSystem, AsGeneratedAndPerturbed) {
  const Model& m = GetParam();
  for (bool perturbed : {false, true}) {
    std::vector<double> epsend;
    for (const Units& u : kAllUnits) epsend.push_back(fit_and_check(u, m, perturbed));
    for (size_t k = 1; k < epsend.size(); ++k)
      EXPECT_EQ(epsend[k], epsend[0]) << kAllUnits[k].name << (perturbed ? " perturbed" : "");
  }
}

// KIND +-1 with unit modal masses (NORM 0): no global rows, whose bands have
// an absolute term; every other band is relative to its target or, for the
// coupling and stiffness rows, dimensionless.
INSTANTIATE_TEST_SUITE_P(
    Models, SameEpsInEveryUnitSystem,
    ::testing::Values(Model{.n = 1, .neig = 2, .kind = 1, .seed = 201},
                      Model{.n = 8, .neig = 10, .kind = 1, .objfun = 4, .seed = 202},
                      Model{.n = 4, .neig = 6, .kind = -1, .objfun = 5, .c = 1e-2, .seed = 203},
                      Model{.n = 6, .neig = 10, .kind = -1, .objfun = 3, .c = 1e2, .seed = 204},
                      Model{.n = 30, .neig = 10, .kind = 1, .objfun = 1, .seed = 205},
                      Model{.n = 2, .neig = 10, .kind = 1, .objfun = 3, .seed = 206}),
    ::testing::PrintToStringParamName());

}  // namespace
}  // namespace kavir
