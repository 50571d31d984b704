#include "import/rigid_decision.h"

#include <cstdio>

#include "import/import_error.h"

namespace kavir::importer {

namespace {

std::string g(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", v);
  return buf;
}

std::string pair_text(const ScaledPairs& p, int j) {
  return "eigenvalue " + g(p.lambda(j)) + " against its rounding scale " + g(p.delta(j));
}

// "a, b and c" of at most `most` numbers, "and N more" beyond.
std::string number_list(const std::vector<int>& which, const std::vector<int>& numbers,
                        size_t most) {
  std::string s;
  const size_t shown = std::min(which.size(), most);
  for (size_t k = 0; k < shown; ++k) {
    if (k > 0) s += k + 1 == shown && which.size() <= most ? " and " : ", ";
    s += std::to_string(numbers[static_cast<size_t>(which[k])]);
  }
  if (which.size() > most) s += " and " + std::to_string(which.size() - most) + " more";
  return s;
}

}  // namespace

RigidDecision decide_rigid_modes(const RigidDecisionInput& in, Support support) {
  const ScaledPairs& p = in.pairs;
  if (!p.fault.empty())
    throw ImportError(
        p.null_rows.empty()
            ? "the rigid-body modes of the " + in.model + " cannot be decided: " + p.fault
            : "the " + in.model + " has " + null_motions_text(p, in.numbers, in.node_word));
  ZeroModeInput zi;
  zi.lambda = p.lambda;
  zi.delta = p.delta;
  zi.masters = in.at;
  zi.pos = in.pos;
  zi.admissible = in.admissible;
  const ZeroModes z = zero_modes(zi);

  if (z.negative >= 0) {
    const double l = p.lambda(z.negative), r = p.delta(z.negative);
    throw ImportError(
        "the stiffness matrix of the " + in.model + " is indefinite: its eigenvalue " + g(l) +
        (-l > kZeroBand * r ? " lies below zero by " + g(-l / r) +
                                  " times the rounding scale of its terms (" + g(r) + ")"
                            : " (rounding scale " + g(r) +
                                  ") lies further below zero than its "
                                  "lowest elastic eigenvalue " +
                                  g(z.first_elastic) + " above") +
        in.indefinite_hint);
  }

  std::string zero_figures;
  for (Eigen::Index j = 0; j < p.lambda.size(); ++j)
    if (std::abs(p.lambda(j)) <= kZeroBand * p.delta(j))
      zero_figures += (zero_figures.empty() ? "" : "; ") + pair_text(p, static_cast<int>(j));

  RigidDecision d;
  d.model = in.model;
  d.rigid = z.rigid;
  if (z.rigid_undecided > 0) {
    if (support == Support::kFromData) {
      std::string figures;
      int shown = 0;
      for (Eigen::Index j = 0; j < p.lambda.size() && shown < 6; ++j)
        if (std::abs(p.lambda(j)) > kZeroBand * p.delta(j) &&
            p.lambda(j) <= kElasticBand * p.delta(j)) {
          figures += (shown++ > 0 ? "; " : "") + pair_text(p, static_cast<int>(j));
        }
      throw ImportError(
          "the data cannot tell whether the model is free: " + std::to_string(z.rigid_undecided) +
          " rigid-body motion(s) of the " + in.model +
          " lie among eigenvalues neither at zero nor clearly above the rounding of the "
          "stiffness terms (" +
          figures + "), beside " + std::to_string(z.rigid) + " at zero" +
          (zero_figures.empty() ? "" : " (" + zero_figures + ")") +
          "; say it with --free (they are rigid-body modes) or --supported (they are elastic "
          "modes)");
    }
    if (support == Support::kFree) d.rigid += z.rigid_undecided;
    d.said = support == Support::kFree ? "--free" : "--supported";
  }
  if (!z.mechanisms.empty()) {
    const std::vector<int>& moved = z.mechanisms.front();
    throw ImportError(
        "the masters form a mechanism: the " + in.model + " has " + std::to_string(z.zero) +
        " motion(s) without stiffness (" + zero_figures + "), " + std::to_string(z.rigid) +
        " of them rigid-body motions; " +
        (z.mechanisms.size() == 1
             ? "the other moves the "
             : std::to_string(z.mechanisms.size()) + " others; the first moves the ") +
        in.node_word + "s " + number_list(moved, in.numbers, 8) +
        " against the rest; tie them together through the structure, or hold the mechanism by "
        "a support or more masters");
  }
  // The rigid ones are the lowest: eigenvalues at rounding level against
  // elastic ones above it.
  for (Eigen::Index j = 0; j < p.lambda.size(); ++j) {
    const bool rigid = j < d.rigid;
    (rigid ? d.lambda : d.elastic_lambda).push_back(p.lambda(j));
    (rigid ? d.delta : d.elastic_delta).push_back(p.delta(j));
  }
  d.uncertain = static_cast<int>(z.uncertain.size());
  if (in.at.cols() == p.lambda.size()) d.at = in.at;
  return d;
}

}  // namespace kavir::importer
