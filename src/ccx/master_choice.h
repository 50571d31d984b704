// The masters chosen for the user on a deck without *RIGID BODY cards.
//
// 1. A pool of spread masters: farthest-point sampling over the nodes that
//    can carry a patch (free, of the matrices, with a patch not on one line),
//    each patch apart from the others.
// 2. The model condensed once onto the translations of all the pool's patch
//    nodes, untied. Static condensation is transitive, so the model
//    condensed onto any set of the pool's masters (their patches tied, the
//    others' nodes free) comes exactly from it, by dense algebra.
// 3. Iterative elimination in the manner of Henshell and Ong, by whole
//    masters: the master whose own motion is stiffest against its inertia
//    with all others held (the highest lowest eigenvalue of its 6 x 6 block)
//    goes first.
// 4. Each set judged by the whole model's lowest elastic frequencies: the
//    sampled set of the same size (the pool's first masters) competes, and
//    the better of the two is taken.
#pragma once

#include <string>
#include <vector>

#include "ccx/deck.h"
#include "ccx/patches.h"
#include "ccx/reduction.h"
#include "import/zero_modes.h"

namespace kavir::ccx {

// The frequencies compared and the deviation allowed to the condensed
// model when the fewest masters are sought.
inline constexpr int kComparedModes = 10;
inline constexpr double kChoiceTarget = 0.02;
// Masters in the pool: room for the most masters a job takes, within the
// memory of a condensation onto the 9 translations of 50 patches.
inline constexpr int kPoolSize = 50;

struct ChoiceInput {
  const Deck* deck = nullptr;
  const FullModel* full = nullptr;  // the model without ties
  const PatchNodes* patches = nullptr;
  int count = 0;  // masters wanted; 0: the fewest that meet kChoiceTarget
  std::string dof_name;
  // The whole model's eigenpairs may be computed; else the pool's model
  // stands for it.
  bool whole = true;
};

// How well a set of masters condenses the model.
struct ChoiceQuality {
  // The reference's lowest elastic frequencies (Hz) and the condensed
  // model's, pairwise, up to kComparedModes.
  std::vector<double> reference_hz, condensed_hz;
  double worst = 1.0;     // largest relative deviation; 1 when too few modes
  int rigid = 0;          // rigid-body modes left out of both
  std::string reference;  // "whole model" or what stood in for it
  std::string method;     // "elimination" or "sampling": the set taken
};

// The frequencies a condensed model is judged by: the lowest elastic
// eigenvalues (at most kComparedModes) of a reference model, and how many
// rigid-body modes lie below them.
struct ChoiceReference {
  Eigen::VectorXd elastic;
  int rigid = 0;
  std::string name;
};

// The reference from a model's lowest pairs: those above their rounding band
// elastic, the others rigid.
ChoiceReference reference_of(const importer::ScaledPairs& p, const std::string& name);

// The condensed pair (K, M) judged against the reference.
ChoiceQuality judge_condensed(const Eigen::MatrixXd& K, const Eigen::MatrixXd& M,
                              const ChoiceReference& ref);

// The reference for masters the user names: the whole model without the
// patches where its pairs can be computed (shift from the condensed pair),
// else the condensed model itself.
ChoiceReference reference_for(const FullModel& untied, const Reduced& condensed, bool whole);

struct MasterChoice {
  std::vector<int> nodes;  // ascending
  ChoiceQuality quality;
  ChoiceReference reference;
  int pool = 0;  // masters in the pool
  bool met = false;
};

// Throws ImportError when no master can be built, when fewer nodes than
// count can carry a patch, or when the pool does not hold the structure.
MasterChoice choose_masters(const ChoiceInput& in);

}  // namespace kavir::ccx
