// The parts of a CalculiX input deck the importer needs: node coordinates,
// node sets and the rigid-body cards, with *INCLUDE followed.
#pragma once

#include <Eigen/Core>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kavir::ccx {

struct RigidBodyCard {
  int ref_node = 0, rot_node = 0;  // REF NODE=, ROT NODE= (0 when absent)
  std::string set;                 // the NSET= (or ELSET=) name, upper case
  std::string file;                // where the card is, for messages
  int line = 0;
};

struct Deck {
  std::map<int, Eigen::Vector3d> nodes;           // *NODE coordinates (missing y, z read as 0)
  std::map<std::string, std::vector<int>> nsets;  // node sets by upper-case name, listed order
  std::vector<RigidBodyCard> rigid_bodies;        // every *RIGID BODY card, deck order
  int max_node = 0;                               // largest node number of *NODE
};

// Reads the deck and the files it includes; throws ImportError (file and
// line) on a missing file, an include cycle and malformed node data.
Deck read_deck(const std::filesystem::path& inp);

}  // namespace kavir::ccx
