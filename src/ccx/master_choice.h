// The masters chosen for the user on a deck without *RIGID BODY cards: a
// pool of masters spread by farthest-point sampling over the nodes that can
// carry a patch (free, rows of the matrices, with a patch not on one line),
// each patch apart from the others; the model condensed once onto the
// translations of all the pool's patch nodes, untied; then the choice from
// the pool (import/master_pool.h), judged by the whole model's frequencies.
// Both rules of drawing patches (PatchRule) are tried, and the better
// choice is taken.
#pragma once

#include <string>
#include <vector>

#include "ccx/deck.h"
#include "ccx/patches.h"
#include "ccx/reduction.h"
#include "import/master_pool.h"

namespace kavir::ccx {

using importer::ChoiceQuality;
using importer::ChoiceReference;
using importer::kChoiceTarget;
using importer::kComparedModes;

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

// The reference for masters the user names: the whole model without the
// patches where its pairs can be computed (shift from the condensed pair),
// else the condensed model itself.
ChoiceReference reference_for(const FullModel& untied, const Reduced& condensed, bool whole);

struct MasterChoice {
  std::vector<int> nodes;  // ascending
  ChoiceQuality quality;
  ChoiceReference reference;
  int pool = 0;                              // masters in the pool
  PatchRule rule = PatchRule::kNearestRing;  // how the patches were drawn
  bool met = false;
};

// Throws ImportError when no master can be built, when fewer nodes than
// count can carry a patch, or when the pool does not hold the structure.
MasterChoice choose_masters(const ChoiceInput& in);

}  // namespace kavir::ccx
