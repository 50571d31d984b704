/*
 * Turns node numbers chosen as masters into rigid patches that share no node. The flow starts in
 * patch_nodes, which settles which nodes may be used and links them through the elements;
 * build_patches then checks the requested nodes, lets own_patch draw a patch for each in turn, and
 * refuses patches that are too small or straight. The set of taken nodes grows from patch to
 * patch, so the order of the request can change the result. A caller that wants another rule than
 * the default sets it between the two calls.
 */
#include "ccx/patches.h"

#include <algorithm>
#include <array>

#include "ccx/import_error.h"

namespace kavir::ccx {

namespace {

// How many rows of the matrices each node's translations have.
std::map<int, std::array<int, 3>> translation_rows(const std::vector<DofId>& dofs) {
  // A new map entry starts at {0, 0, 0}, so a node with one row per direction ends at {1, 1, 1},
  // and one whose rows are all labelled twice at {2, 2, 2}.
  std::map<int, std::array<int, 3>> rows;
  for (const DofId& d : dofs)
    if (d.dir >= 1 && d.dir <= 3) ++rows[d.node][static_cast<size_t>(d.dir - 1)];
  return rows;
}

bool held_anywhere(const Deck& deck, int node) {
  // Entries sort by node, then direction, and directions start at 1: the search from {node, 0}
  // lands on the node's first entry, or on a later node's when it has none.
  const auto it = deck.held.lower_bound({node, 0});
  return it != deck.held.end() && it->first == node;
}

}  // namespace

PatchNodes patch_nodes(const Deck& deck, const std::vector<DofId>& dofs) {
  PatchNodes p;
  for (const auto& [node, count] : translation_rows(dofs))
    if (count == std::array<int, 3>{1, 1, 1} && deck.nodes.count(node) != 0 &&
        !held_anywhere(deck, node))
      p.usable.insert(node);
  // Needs the finished usable set, as both ends of a link are tested against it.
  for (const std::vector<int>& element : deck.elements)
    for (int a : element) {
      if (p.usable.count(a) == 0) continue;
      std::vector<int>& list = p.neighbours[a];
      for (int b : element)
        if (b != a && p.usable.count(b) != 0) list.push_back(b);
    }
  // Nodes that share several elements were listed once per element, such as two ends of an edge
  // between two quads.
  for (auto& [node, list] : p.neighbours) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  return p;
}

std::string master_node_fault(const Deck& deck, const std::vector<DofId>& dofs,
                              const PatchNodes& usable, int node, const std::string& matrices) {
  if (usable.usable.count(node) != 0) return "";
  const std::string name = "node " + std::to_string(node);
  if (deck.nodes.count(node) == 0) return name + " has no coordinates under *NODE";
  // Asked before the rows are counted: a held direction may have no row, and the node would
  // otherwise be reported as one of a shell or beam.
  if (held_anywhere(deck, node))
    return name + " is held by *BOUNDARY; a master must be free to move";
  const auto rows = translation_rows(dofs);
  const auto it = rows.find(node);
  if (it == rows.end() || it->second == std::array<int, 3>{0, 0, 0})
    return name + " has no translation in " + matrices +
           " (a node of no element, or one that ccx takes out of the matrices)";
  if (it->second != std::array<int, 3>{1, 1, 1})
    return name + " is a node of a shell or beam, which ccx expands into nodes of its own (" +
           matrices +
           " labels several rows with it or lacks one of its translations); choose a node of a "
           "solid element, or give that master as a *RIGID BODY card";
  return name + " cannot be a master";
}

int first_free_node(const Deck& deck, const std::vector<DofId>& dofs) {
  int top = deck.max_node;
  for (const DofId& d : dofs) top = std::max(top, d.node);
  return top + 1;
}

std::vector<int> own_patch(const Deck& deck, const PatchNodes& p, int node,
                           const std::set<int>& taken) {
  std::vector<int> patch = {node};
  const auto it = p.neighbours.find(node);
  if (it == p.neighbours.end()) return patch;
  // The neighbours by distance, the nearest first (the lower number on a tie).
  const Eigen::Vector3d& x = deck.nodes.at(node);
  std::vector<std::pair<double, int>> by_distance;
  for (int n : it->second)
    if (taken.count(n) == 0) by_distance.emplace_back((deck.nodes.at(n) - x).norm(), n);
  std::sort(by_distance.begin(), by_distance.end());
  // The nearest (all at the nearest distance, to a millionth, for the
  // ring), then the nearest off the line through those: see PatchRule.
  std::vector<Eigen::Vector3d> points = {x};
  int on_the_line = 0;  // the first neighbour passed over for lying on it
  // With the nearest neighbour at 10 mm the ring ends at 10.00001 mm: equal distances that differ
  // by rounding stay in, a grid's diagonal at 14.14 mm stays out.
  const double ring = by_distance.empty() ? 0.0 : by_distance.front().first * (1.0 + 1e-6);
  for (const auto& [d, n] : by_distance) {
    // Distances ascend, so once the patch spans a plane and the ring is passed, no later neighbour
    // can belong to it.
    const bool spans = patch.size() >= 3 && !on_one_line(points);
    if (spans && (p.rule == PatchRule::kSmallest || d > ring)) break;
    points.push_back(deck.nodes.at(n));
    const bool nearest = p.rule == PatchRule::kNearestRing && d <= ring;
    // The candidate is tried in points and taken out again if it adds no second direction, which
    // keeps points and patch in step. The first neighbour skips this test, since two points always
    // share a line.
    if (!nearest && patch.size() >= 2 && on_one_line(points)) {
      points.pop_back();
      if (on_the_line == 0) on_the_line = n;
      continue;
    }
    patch.push_back(n);
  }
  // All on one line: the patch as it is, which the caller refuses for that.
  if (patch.size() < 3 && on_the_line != 0) patch.push_back(on_the_line);
  return patch;
}

std::vector<Master> build_patches(const Deck& deck, const std::vector<DofId>& dofs,
                                  const PatchNodes& p, const std::vector<int>& nodes, int rot_base,
                                  const std::string& matrices) {
  std::map<int, size_t> master_of;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const std::string fault = master_node_fault(deck, dofs, p, nodes[i], matrices);
    if (!fault.empty())
      throw ImportError("no master at node " + std::to_string(nodes[i]) + ": " + fault);
    if (!master_of.emplace(nodes[i], i).second)
      throw ImportError("node " + std::to_string(nodes[i]) + " is named twice in --masters");
  }
  // Each patch from the neighbours that are no master and in no patch
  // before it.
  std::set<int> taken(nodes.begin(), nodes.end());
  std::vector<Master> out(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    Master& m = out[i];
    m.ref_node = nodes[i];
    m.rot_node = rot_base + static_cast<int>(i);
    m.pos = deck.nodes.at(nodes[i]);
    // A set name the deck does not use already.
    m.set = "PATCH_" + std::to_string(nodes[i]);
    while (deck.nsets.count(m.set) != 0) m.set = "K" + m.set;
    m.patch = own_patch(deck, p, nodes[i], taken);
    taken.insert(m.patch.begin(), m.patch.end());
  }
  for (Master& m : out) {
    std::vector<Eigen::Vector3d> x;
    for (int n : m.patch) x.push_back(deck.nodes.at(n));
    m.patch_nodes = static_cast<int>(x.size());
    m.collinear = on_one_line(x);
    const std::string name = "no master at node " + std::to_string(m.ref_node) + ": ";
    // The count is tested before the line, so a patch of one or two nodes is refused for its size.
    if (m.patch.size() < 3)
      throw ImportError(name + "its patch (the node and its free neighbours through the elements" +
                        (nodes.size() > 1 ? ", less those nearer another master" : "") + ") has " +
                        std::to_string(m.patch.size()) +
                        " node(s); a rigid patch needs at least three nodes not on one line");
    if (m.collinear)
      throw ImportError(name + "the " + std::to_string(m.patch.size()) +
                        " nodes of its patch lie on one line, about which the patch's rotation "
                        "meets no stiffness; choose a node away from that line");
  }
  return out;
}

}  // namespace kavir::ccx
