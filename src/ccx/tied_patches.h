// The model with the patches of masters the importer built tied rigidly to
// their masters: each patch node's translations u follow the master's
// translation t and rotation r,
//
//   u = t + r x (x_node - x_master) = [I, -[x_node - x_master]x] (t, r),
//
// so that the patch's rows give way to six rows of the master (those of its
// node, then three of a rotation node of its own), as CalculiX eliminates
// the nodes of a *RIGID BODY: K' = T' K T, M' = T' M T.
#pragma once

#include <vector>

#include "ccx/deck.h"
#include "ccx/masters.h"
#include "ccx/reduction.h"

namespace kavir::ccx {

// How a patch node at `a` from its master follows the master's translation
// and rotation: [I, -[a]x].
Eigen::Matrix<double, 3, 6> patch_follows(const Eigen::Vector3d& a);

// The model with the masters' patches (Master::patch, coordinates from the
// deck) tied; the other rows keep their order, the masters' rows follow
// them, and K_abs holds |T|' |K| |T|, the bound of the rounding the summed
// terms carry.
FullModel tie_patches(const FullModel& full, const std::vector<Master>& masters, const Deck& deck);

}  // namespace kavir::ccx
