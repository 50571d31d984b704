#include "ccx/rigid_decision.h"

#include <algorithm>

#include "import/reduced_modes.h"
#include "import/zero_modes.h"

namespace kavir::ccx {

namespace {

// Eigenvalues of the whole model computed beyond the zero modes: enough for
// the comparison of the ten lowest elastic frequencies.
constexpr int kElasticWanted = 10;

}  // namespace

importer::ScaledPairs whole_lowest_pairs(const FullModel& full, const importer::ScaledPairs& cond) {
  importer::ScaledPairs whole;
  whole.fault = "the condensed model gives no elastic eigenvalue to set the shift by";
  if (!cond.fault.empty()) return whole;
  // Zero and undecided candidates of the condensed model, and a shift
  // below zero by a hundredth of its lowest eigenvalue above rounding.
  int candidates = 0;
  double first = 0.0;
  for (Eigen::Index j = 0; j < cond.lambda.size(); ++j) {
    if (cond.lambda(j) <= importer::kElasticBand * cond.delta(j)) ++candidates;
    if (first == 0.0 && cond.lambda(j) > cond.delta(j)) first = cond.lambda(j);
  }
  const int n = static_cast<int>(full.K.rows());
  const int count = std::min(n - 2, candidates + kElasticWanted + 1);
  if (!(first > 0.0) || count < 1) return whole;
  const double e = importer::relative_rounding(full.k_digits);
  const Eigen::SparseMatrix<double> E = stiffness_bound(full) * e;
  double sigma = -0.01 * first;
  for (int attempt = 0; attempt < 3; ++attempt, sigma *= 100.0) {
    whole = importer::whole_model_pairs(full.K, full.M, &E, count, sigma, first);
    if (whole.fault.empty()) break;
  }
  return whole;
}

CcxRigid decide_ccx_rigid(const CcxRigidInput& in) {
  const FullModel& full = *in.full;
  const Reduced& red = *in.reduced;
  const double e = importer::relative_rounding(full.k_digits);
  const int order = static_cast<int>(red.K.rows());

  importer::RigidDecisionInput d;
  d.pos = in.pos;
  for (const Master& m : *in.masters) d.numbers.push_back(m.ref_node);
  d.node_word = "REF NODE";
  d.admissible = in.admissible;

  // The condensed pair first: its eigenvalues bound the whole model's from
  // above and set the shift; its rounding scales carry the stiffness file's
  // rounding through the condensation, a bound that can be far wider than
  // the whole model's.
  const importer::ScaledPairs cond =
      importer::lowest_pairs_dense(red.K, red.M, red.bound * e, order, 3);

  CcxRigid out;
  if (in.whole && cond.fault.empty() && red.slaves > 0) {
    importer::ScaledPairs whole = whole_lowest_pairs(full, cond);
    if (whole.fault.empty()) {
      const std::vector<int> rows = master_rows(full, *in.masters, in.dof_name);
      d.model = "whole model";
      d.at = whole.vectors(rows, Eigen::all);
      out.whole_lambda = whole.lambda;
      out.whole_delta = whole.delta;
      d.pairs = std::move(whole);
      out.decision = importer::decide_rigid_modes(d, in.support);
      return out;
    }
  }
  d.model = red.slaves > 0 ? "condensed model" : "model";
  d.pairs = cond;
  d.at = cond.vectors;
  out.decision = importer::decide_rigid_modes(d, in.support);
  return out;
}

}  // namespace kavir::ccx
