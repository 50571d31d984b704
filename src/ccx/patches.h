// Masters the importer builds from nodes: each master node with its
// neighbours through the elements as a patch, which moves rigidly with the
// master's six motions, as under a *RIGID BODY card with the master node as
// REF NODE.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ccx/deck.h"
#include "ccx/masters.h"
#include "ccx/matrix_files.h"

namespace kavir::ccx {

// What may go into a patch: nodes of the deck with coordinates whose three
// translations are rows of the matrices, each once (a shell's or beam's node,
// which ccx expands into nodes of its own, is not), and that no *BOUNDARY
// holds in any direction; and each such node's neighbours of that kind
// through the elements.
//
// How a patch is drawn from a master node's neighbours:
//  - kSmallest: the nearest, then the nearest off the line through the
//    two: three nodes, the least a patch needs to carry the rotations, and
//    the least stiffening;
//  - kNearestRing: every neighbour at the nearest distance, then the next
//    nearest until the patch spans a plane: the rotations held by more
//    nodes around the master, at the price of more stiffening.
// Which serves a model better depends on its mesh; the choice tries both.
enum class PatchRule { kSmallest, kNearestRing };

struct PatchNodes {
  std::set<int> usable;
  std::map<int, std::vector<int>> neighbours;  // ascending, the node itself left out
  PatchRule rule = PatchRule::kNearestRing;
};

PatchNodes patch_nodes(const Deck& deck, const std::vector<DofId>& dofs);

// Why node cannot be a master, "" when it can: it has no coordinates, a
// support holds it, or its translations are not rows of the matrices of
// their own (named as `matrices`, e.g. JOB.dof).
std::string master_node_fault(const Deck& deck, const std::vector<DofId>& dofs,
                              const PatchNodes& usable, int node, const std::string& matrices);

// The first number that a node of the masters' rotations may take: above
// every node of the deck and of the matrices.
int first_free_node(const Deck& deck, const std::vector<DofId>& dofs);

// The patch of a node on its own by p.rule, its neighbours in `taken`
// passed over.
std::vector<int> own_patch(const Deck& deck, const PatchNodes& p, int node,
                           const std::set<int>& taken = {});

// Masters at the nodes, in their order, with their patches: each patch
// from the neighbours that are no master and in no earlier patch. The rotation node of master i
// (0-based) is numbered rot_base + i; the patch's set is named PATCH_<node> (with K before it while
// the deck has a set of that name). Throws ImportError naming the node when a node cannot be a
// master, is named twice, or its patch has fewer than three nodes or only nodes on one line.
std::vector<Master> build_patches(const Deck& deck, const std::vector<DofId>& dofs,
                                  const PatchNodes& p, const std::vector<int>& nodes, int rot_base,
                                  const std::string& matrices);

}  // namespace kavir::ccx
