#include "ccx/masters.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "ccx/import_error.h"
#include "ccx/text_number.h"

namespace kavir::ccx {
namespace {

const char* const kExampleCard = "*RIGID BODY, NSET=P1, REF NODE=1001, ROT NODE=1002";

std::string where(const RigidBodyCard& c) {
  return c.file + " line " + std::to_string(c.line);
}

// Every *RIGID BODY card must name both nodes: a card without ROT NODE
// would be left out of the masters without a word, and the body it stands
// for would be missing from the lumped model.
void check_cards_complete(const Deck& deck) {
  std::string incomplete;
  for (const auto& c : deck.rigid_bodies)
    if (c.ref_node == 0 || c.rot_node == 0)
      incomplete += "\n  " + where(c) + ": *RIGID BODY on " + c.set + " without " +
                    (c.ref_node == 0 && c.rot_node == 0 ? "REF NODE and ROT NODE"
                     : c.ref_node == 0                  ? "REF NODE"
                                                        : "ROT NODE");
  if (!incomplete.empty())
    throw ImportError(
        "a master is a *RIGID BODY card with both REF NODE and ROT NODE, and these cards lack "
        "one:" +
        incomplete + "\nadd the node to each card, e.g. " + kExampleCard);
}

// A card's patch must exist: a node set (or element set) that the deck never
// defines leaves the master without a patch.
void check_sets_defined(const Deck& deck) {
  for (const auto& c : deck.rigid_bodies)
    if (!c.element_set && deck.nsets.count(c.set) == 0)
      throw ImportError(where(c) + ": node set " + c.set +
                        " of the *RIGID BODY card is not defined in the deck");
}

std::vector<const RigidBodyCard*> master_cards(const Deck& deck, const std::string& only_set) {
  const std::vector<int>* in_set = nullptr;
  if (!only_set.empty()) {
    const auto it = deck.nsets.find(upper(only_set));
    if (it == deck.nsets.end())
      throw ImportError("node set " + upper(only_set) + " (--masters) is not defined in the deck");
    in_set = &it->second;
  }
  check_cards_complete(deck);
  check_sets_defined(deck);
  std::vector<const RigidBodyCard*> all, chosen;
  for (const auto& c : deck.rigid_bodies) all.push_back(&c);
  if (all.empty())
    throw ImportError(
        "no master: the deck has no *RIGID BODY card with REF NODE and ROT NODE; add one per "
        "body location, e.g. " +
        std::string(kExampleCard));
  if (in_set == nullptr) return all;
  const std::set<int> members(in_set->begin(), in_set->end());
  for (const auto* c : all)
    if (members.count(c->ref_node) != 0) chosen.push_back(c);
  if (chosen.empty())
    throw ImportError("no master: node set " + upper(only_set) +
                      " (--masters) holds none of the REF NODEs of the *RIGID BODY cards");
  return chosen;
}

// Each node is one master's REF NODE or ROT NODE, once.
void check_named_once(const std::vector<const RigidBodyCard*>& cards) {
  std::map<int, const RigidBodyCard*> owner;
  for (const auto* c : cards) {
    if (c->ref_node == c->rot_node)
      throw ImportError(where(*c) + ": node " + std::to_string(c->ref_node) +
                        " is both REF NODE and ROT NODE of the *RIGID BODY card");
    for (int n : {c->ref_node, c->rot_node}) {
      const auto [it, fresh] = owner.emplace(n, c);
      if (!fresh)
        throw ImportError("master named twice: node " + std::to_string(n) +
                          " is a REF NODE or ROT NODE of the *RIGID BODY cards at " +
                          where(*it->second) + " and at " + where(*c));
    }
  }
}

// No node lies in the patches of two masters (where both patches are node
// sets of the deck; an element set's nodes are not known here).
void check_patches_apart(const Deck& deck, const std::vector<const RigidBodyCard*>& cards) {
  std::map<int, const RigidBodyCard*> owner;
  for (const auto* c : cards) {
    // An element set's nodes are not read here; a node set of the same
    // name is another set.
    if (c->element_set) continue;
    const auto set = deck.nsets.find(c->set);
    if (set == deck.nsets.end()) continue;
    const std::set<int> members(set->second.begin(), set->second.end());
    for (int n : members) {
      const auto [it, fresh] = owner.emplace(n, c);
      if (!fresh)
        throw ImportError("node " + std::to_string(n) +
                          " lies in the patches of two masters: " + "node set " + it->second->set +
                          " (" + where(*it->second) + ") and node set " + c->set + " (" +
                          where(*c) + "); patches must not share nodes");
    }
  }
}

// The patch's nodes and whether they lie on one line.
void set_patch_shape(const Deck& deck, const RigidBodyCard& c, Master& m) {
  if (c.element_set) return;
  const auto set = deck.nsets.find(c.set);
  if (set == deck.nsets.end()) return;
  std::vector<Eigen::Vector3d> x;
  for (int n : set->second) {
    const auto node = deck.nodes.find(n);
    if (node != deck.nodes.end()) x.push_back(node->second);
  }
  m.patch_nodes = static_cast<int>(x.size());
  if (x.size() >= 2) m.collinear = on_one_line(x);
}

}  // namespace

bool on_one_line(const std::vector<Eigen::Vector3d>& x) {
  if (x.size() < 2) return true;
  Eigen::Vector3d mean = Eigen::Vector3d::Zero();
  for (const Eigen::Vector3d& p : x) mean += p;
  mean /= static_cast<double>(x.size());  // at least 2
  Eigen::Matrix3d spread = Eigen::Matrix3d::Zero();
  for (const Eigen::Vector3d& p : x) spread += (p - mean) * (p - mean).transpose();
  const Eigen::Vector3d ev = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(spread).eigenvalues();
  // Eigenvalues of the spread are squared singular values, ascending; all
  // zero: the points coincide.
  return !(ev(2) > 0.0) || ev(1) <= 1e-12 * ev(2);
}

std::vector<Master> select_masters(const Deck& deck, const std::string& only_set) {
  const std::vector<const RigidBodyCard*> cards = master_cards(deck, only_set);
  check_named_once(cards);
  check_patches_apart(deck, cards);
  if (cards.size() > static_cast<size_t>(kMaxMasters))
    throw ImportError(std::to_string(cards.size()) + " masters (*RIGID BODY cards with REF NODE " +
                      "and ROT NODE), at most " + std::to_string(kMaxMasters) +
                      " are allowed; --masters NSET picks those whose REF NODE is in node set " +
                      "NSET");
  std::vector<Master> out;
  for (const auto* c : cards) {
    const auto node = deck.nodes.find(c->ref_node);
    if (node == deck.nodes.end())
      throw ImportError(where(*c) + ": REF NODE " + std::to_string(c->ref_node) +
                        " of the *RIGID BODY card has no coordinates under *NODE");
    Master m;
    m.ref_node = c->ref_node;
    m.rot_node = c->rot_node;
    m.pos = node->second;
    m.set = c->set;
    set_patch_shape(deck, *c, m);
    out.push_back(m);
  }
  return out;
}

}  // namespace kavir::ccx
