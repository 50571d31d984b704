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
  const double e = importer::relative_rounding(full.k_digits);
  return importer::whole_pairs_above(full.K, full.M, stiffness_bound(full) * e, cond,
                                     kElasticWanted + 1);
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
