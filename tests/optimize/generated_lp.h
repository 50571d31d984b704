// Generated test jobs for the optimization stage in several unit systems,
// their targets perturbed, and the first LP of a job (pass 0, bodies at
// their nodes).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "job_store.h"
#include "optimize/lp_data.h"

namespace kavir::testing {

// Masses times a, lengths times b (times stay seconds).
struct Units {
  const char* name;
  double a, b;
};
inline constexpr Units kSi{"si", 1.0, 1.0};
inline constexpr Units kMm{"mm", 1e-3, 1e3};  // millimetre, tonne, second
inline constexpr Units kLarge{"large", 1e3, 10.0};
inline constexpr Units kSmall{"small", 1e-3, 0.1};
inline constexpr Units kAllUnits[] = {kSi, kMm, kLarge, kSmall};

// One generated model: c multiplies the own moments with the physics kept.
// Own moments per m L^2 (L the frame's extent) at c = 1 lie between about
// 2e-3 and 0.5; c = 1e-2 puts them near 1e-5..5e-3, where the true bodies
// still fit on small frames, c = 1e-3 below the moment bounds of the fit
// (the true model does not fit, another one may), c = 1e2 at 0.2..50.
struct Model {
  int n, neig, kind, norm = 0, objfun = 0;
  double c = 1.0;
  std::uint64_t seed = 1;
};

std::string number_name(double v);
// The model's name in test lists: n.._neig.._kind.._norm.._obj..[_c..].
std::string model_name(const Model& m);
// The same for GoogleTest's parameter names.
void PrintTo(const Model& m, std::ostream* os);

// The job generated in units u with NSTEP nstep; null (with a test failure)
// when the generator fails.
std::unique_ptr<StoredJob> make_generated(const Units& u, const Model& m, int nstep);

// Every target (mass, moments of inertia, modal masses) times 1 + p with p
// uniform in [-spread, spread] from a generator seeded by the model: the
// same relative change in every unit system. The first moments are 0
// (reference point at the centre of mass) and stay so.
void perturb_targets(std::uint64_t seed, int neig, TargetVec& T, double spread = 0.05);

// The first LP of the stage: matrix at the nodes, bounds of pass 0.
struct FirstLp {
  int n = 0, nclin = 0;
  std::unique_ptr<LpMatrix> A = std::make_unique<LpMatrix>();
};

FirstLp first_lp(const StoredJob& job);

}  // namespace kavir::testing
