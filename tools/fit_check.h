// Checks a lumped model against every row and bound of the linear program of
// the mass fit, built the way the fit builds it from the model input.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "run_params.h"

namespace genjob {

// The model input as the fit sees it (after the listings are read).
struct FitInput {
  RunParams params;
  std::array<double, 20> target{};          // 1-based quantity k at [k-1]
  std::vector<double> nodex, nodey, nodez;  // relative to the reference point
  std::vector<std::vector<double>> eigvec;  // NEIG vectors of 6N components
  std::vector<double> kdiag;                // 6N
  double freqlo = 0.0, freqhi = 0.0;
};

struct Body {
  double m = 0.0, jxx = 0.0, jyy = 0.0, jzz = 0.0;
};

struct FitCheck {
  // Every bound and inequality row holds at eps = 0, and the equality-type
  // rows (global, modal, coupling; exact only at eps = 0) hold at eps = kEqualityEps.
  bool feasible = true;
  // The smallest eps at which the bodies satisfy every row (infinity when a
  // row that does not widen with eps fails).
  double eps_needed = 0.0;
  std::vector<std::string> failures;  // one text per failing row or bound
  std::vector<std::string> notes;     // rows that were not checked, and why
};

constexpr double kEqualityEps = 1e-4;

FitCheck check_fit(const FitInput& in, const std::vector<Body>& bodies);

}  // namespace genjob
