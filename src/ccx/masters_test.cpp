/*
 * Builds small decks in memory and checks which masters select_masters returns, in what order, and
 * with which message it refuses a deck. The tests start from three_patches, a deck that passes
 * every check, and change one thing in it, or build their own deck where the number of cards
 * matters. As select_masters throws at the first check that fails, a case must satisfy the earlier
 * checks to reach the one it is about.
 */
#include "ccx/masters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccx/import_error.h"

namespace kavir::ccx {
namespace {

// A 0 for ref or rot stands for a card without that node. The file and line are filled in because
// the messages quote them.
RigidBodyCard card(const std::string& set, int ref, int rot, int line) {
  RigidBodyCard c;
  c.set = set;
  c.ref_node = ref;
  c.rot_node = rot;
  c.file = "job.inp";
  c.line = line;
  return c;
}

// Three patches P1..P3 of nodes 1..9 with their ref nodes 101, 103, 105 and
// rotation nodes 102, 104, 106; the set TIP holds ref nodes 103 and 105.
Deck three_patches() {
  // Nodes 1 to 12 lie on the x axis, so the patches are collinear, which select_masters records
  // without refusing. The rotation nodes get no coordinates, since only a REF NODE needs them. P4
  // belongs to no card until a case adds one.
  Deck d;
  for (int n = 1; n <= 12; ++n) d.nodes[n] = Eigen::Vector3d(n, 0, 0);
  for (int k = 0; k < 3; ++k) d.nodes[101 + 2 * k] = Eigen::Vector3d(10.0 * k, 1, -2);
  d.nsets["P1"] = {1, 2, 3};
  d.nsets["P2"] = {4, 5, 6};
  d.nsets["P3"] = {7, 8, 9};
  d.nsets["P4"] = {10, 11, 12};
  d.nsets["TIP"] = {105, 103};
  d.rigid_bodies = {card("P1", 101, 102, 5), card("P2", 103, 104, 7), card("P3", 105, 106, 8)};
  return d;
}

// Drops the masters and keeps the message, so "" means that the deck was accepted.
std::string error_of(const Deck& d, const std::string& only) {
  try {
    select_masters(d, only);
  } catch (const ImportError& e) {
    return e.what();
  }
  return "";
}

TEST(SelectMasters, DeckOrderAndSelectionBySet) {
  const Deck d = three_patches();
  const auto all = select_masters(d, "");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].ref_node, 101);
  EXPECT_EQ(all[0].rot_node, 102);
  EXPECT_EQ(all[0].set, "P1");
  EXPECT_EQ(all[1].ref_node, 103);
  EXPECT_EQ(all[2].ref_node, 105);
  // The third ref node is made with k = 2: number 101 + 2 * 2 = 105, at x = 10 * 2 = 20.
  EXPECT_EQ(all[2].pos, Eigen::Vector3d(20, 1, -2));
  // Deck order, not the set's order; the name in any case.
  const auto tip = select_masters(d, "tip");
  ASSERT_EQ(tip.size(), 2u);
  EXPECT_EQ(tip[0].ref_node, 103);
  EXPECT_EQ(tip[1].ref_node, 105);
}

// Tests both sides of kMaxMasters. The patch nodes have no coordinates here, which leaves
// patch_nodes at 0 and is no error.
TEST(SelectMasters, FiftyAllowed) {
  Deck d;
  for (int k = 1; k <= 50; ++k) {
    d.nodes[1000 + k] = Eigen::Vector3d(k, 0, 0);
    d.nsets["E" + std::to_string(k)] = {k};
    d.rigid_bodies.push_back(card("E" + std::to_string(k), 1000 + k, 2000 + k, k));
  }
  EXPECT_EQ(select_masters(d, "").size(), 50u);
  d.rigid_bodies.push_back(card("E51", 3001, 3002, 51));
  // Undefined sets are refused before the masters are counted, so without this set the message
  // would be about E51 and not about the number 51.
  d.nsets["E51"] = {51};
  d.nodes[3001] = Eigen::Vector3d::Zero();
  EXPECT_NE(error_of(d, "").find("51 masters"), std::string::npos);
}

TEST(SelectMasters, BadDecks) {
  struct Case {
    std::string name;
    void (*change)(Deck&);
    std::string only, message;
  };
  const std::vector<Case> cases = {
      {"unknown_set", [](Deck&) {}, "NOPE", "node set NOPE (--masters) is not defined"},
      {"none_in_set", [](Deck&) {}, "P1", "node set P1 (--masters) holds none of the REF NODEs"},
      {"no_rigid_body", [](Deck& d) { d.rigid_bodies.clear(); }, "",
       "*RIGID BODY, NSET=P1, REF NODE=1001, ROT NODE=1002"},
      {"only_ref_nodes",
       [](Deck& d) {
         // Both cards must appear in one message, because the incomplete cards are collected
         // before the throw.
         d.rigid_bodies = {card("P1", 101, 0, 5), card("P2", 103, 0, 7)};
       },
       "", "job.inp line 5: *RIGID BODY on P1 without ROT NODE\n  job.inp line 7"},
      // One card without ROT NODE among complete ones is not left out silently.
      {"one_without_rot_node",
       [](Deck& d) { d.rigid_bodies.insert(d.rigid_bodies.begin() + 1, card("P4", 107, 0, 6)); },
       "", "job.inp line 6: *RIGID BODY on P4 without ROT NODE"},
      {"without_ref_node", [](Deck& d) { d.rigid_bodies[1].ref_node = 0; }, "",
       "job.inp line 7: *RIGID BODY on P2 without REF NODE"},
      {"undefined_set", [](Deck& d) { d.rigid_bodies[1].set = "NOSUCH"; }, "",
       "job.inp line 7: node set NOSUCH of the *RIGID BODY card is not defined"},
      {"ref_without_coordinates", [](Deck& d) { d.nodes.erase(103); }, "",
       "job.inp line 7: REF NODE 103 of the *RIGID BODY card has no coordinates"},
      {"same_ref_twice", [](Deck& d) { d.rigid_bodies[1].ref_node = 101; }, "",
       "master named twice: node 101"},
      {"rot_is_other_ref", [](Deck& d) { d.rigid_bodies[2].rot_node = 103; }, "",
       "node 103 is a REF NODE or ROT NODE of the *RIGID BODY cards at job.inp line 7 and at "
       "job.inp line 8"},
      {"rot_is_other_rot", [](Deck& d) { d.rigid_bodies[1].rot_node = 102; }, "",
       "master named twice: node 102"},
      {"ref_is_rot", [](Deck& d) { d.rigid_bodies[0].rot_node = 101; }, "",
       "node 101 is both REF NODE and ROT NODE"},
      {"shared_node", [](Deck& d) { d.nsets["P3"].push_back(5); }, "",
       "node 5 lies in the patches of two masters: node set P2 (job.inp line 7) and node set P3"},
      {"same_patch_twice", [](Deck& d) { d.rigid_bodies[2].set = "P1"; }, "",
       "node 1 lies in the patches of two masters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new deck, as change edits it in place.
    Deck d = three_patches();
    c.change(d);
    const std::string msg = error_of(d, c.only);
    EXPECT_NE(msg.find(c.message), std::string::npos) << msg;
  }
}

// Choosing by set limits only the checks for nodes named twice and for shared patch nodes.
// Incomplete cards and undefined node sets are refused on any card of the deck, chosen or not.
TEST(SelectMasters, ElementSetPatchesAndUnselectedCardsAreNotChecked) {
  Deck d = three_patches();
  // An element-set patch: its nodes are not known, nothing to compare; a
  // node set of the same name is another set.
  d.rigid_bodies[2].set = "EP2";
  // Without this flag the card would be refused, as the deck has no node set EP2.
  d.rigid_bodies[2].element_set = true;
  EXPECT_EQ(select_masters(d, "").size(), 3u);
  d.rigid_bodies[2].set = "P1";
  EXPECT_EQ(select_masters(d, "").size(), 3u);
  // A REF NODE must have coordinates, so the node is added before the card points to it.
  d.nodes[999999] = Eigen::Vector3d::Zero();
  d.rigid_bodies[2].ref_node = 999999;  // the widest number that fits
  EXPECT_EQ(select_masters(d, "").size(), 3u);
  // A patch shared with a card --masters leaves out does not matter.
  d = three_patches();
  // Node 5 is now in both P1 and P2, which would be refused if both cards were chosen. TIP picks
  // the cards of P2 and P3, so P1 is never compared.
  d.nsets["P1"].push_back(5);
  EXPECT_EQ(select_masters(d, "TIP").size(), 2u);
}

}  // namespace
}  // namespace kavir::ccx
