// The body locations of the importer: the rigid bodies of the deck that have
// both a REF NODE and a ROT NODE (the translations and the rotations of the
// patch).
#pragma once

#include <Eigen/Core>
#include <string>
#include <vector>

#include "ccx/deck.h"

namespace kavir::ccx {

struct Master {
  int ref_node = 0, rot_node = 0;
  Eigen::Vector3d pos = Eigen::Vector3d::Zero();  // coordinates of the ref node
  std::string set;                                // its patch's set name
  // The patch's nodes with coordinates (a node set; 0 for an element set,
  // whose nodes the deck reader does not resolve) and whether they all lie
  // on one line, about which the rigid body's rotation meets no stiffness.
  int patch_nodes = 0;
  bool collinear = false;
  // For a master the importer built from a node: the patch's nodes, the
  // master node first (empty for a *RIGID BODY card of the deck).
  std::vector<int> patch;
};

// Whether the points lie on one line (or on one point): the second singular
// value of their spread about the centroid vanishes against the first (a
// millionth: coordinates written to six or more digits cannot give less by
// rounding off a line).
bool on_one_line(const std::vector<Eigen::Vector3d>& x);

inline constexpr int kMaxMasters = 50;

// Masters in deck order; with only_set non-empty, only those whose REF NODE
// is in that node set. Throws ImportError when there is none, when a card
// lacks REF NODE or ROT NODE or names an undefined node set, when a master
// has no coordinates, is named twice or shares
// patch nodes with another, and when there are more than kMaxMasters.
std::vector<Master> select_masters(const Deck& deck, const std::string& only_set);

}  // namespace kavir::ccx
