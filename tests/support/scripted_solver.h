// A linear-program solver that answers from a script, for tests of the
// optimization stage and of whole runs without GLPK.
#pragma once

#include <string>
#include <vector>

#include "optimize/lp_solver.h"

namespace kavir::testing {

// Answers the solves from a script (optimal beyond its end) and records the
// eps of each solve, read back from the band of global row 2 (target 0:
// band [-eps, eps]). Solve k (from 0) returns x(q) = 100 k + q.
struct ScriptedSolver : LpSolver {
  // Outcome of solve k (from 0); optimal beyond the end of the script.
  std::vector<LpOutcome> script;
  // What failure() tells after a kFailure.
  std::string why = "row 7: activity -0.0002 outside [0, 130]";
  std::vector<double> eps;
  int loads = 0, least_calls = 0;
  bool least_ok = true;
  int n = 0;
  void load(int n_, int, const LpMatrix&, const ColVec&) override {
    n = n_;
    ++loads;
  }
  LpOutcome solve(const BoundVec&, const BoundVec& BU, ColVec& x, RowVec& act) override {
    const size_t k = eps.size();
    eps.push_back(BU(n + 2));
    for (int q = 1; q <= n; ++q) x(q) = 100.0 * static_cast<double>(k) + q;
    for (int r = 1; r <= 10; ++r) act(r) = 1000.0 * static_cast<double>(k) + r;
    return k < script.size() ? script[k] : LpOutcome::kOptimal;
  }
  bool least_infeasible(const BoundVec&, const BoundVec&, ColVec& x, RowVec& act) override {
    ++least_calls;
    for (int q = 1; q <= n; ++q) x(q) = -q;
    for (int r = 1; r <= 10; ++r) act(r) = -r;
    return least_ok;
  }
  SolverCounts counts() const override {
    SolverCounts c;
    c.solves = static_cast<long>(eps.size());
    return c;
  }
  std::string failure() const override { return why; }
};

}  // namespace kavir::testing
