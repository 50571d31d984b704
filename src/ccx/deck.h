// The parts of a CalculiX input deck the importer needs: node coordinates,
// node sets, the elements' nodes, the rigid-body cards, the boundary conditions, and the requests
// for the mass summary and the matrices, with *INCLUDE followed.
#pragma once

#include <Eigen/Core>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "run/platform.h"

namespace kavir::ccx {

struct RigidBodyCard {
  int ref_node = 0, rot_node = 0;  // REF NODE=, ROT NODE= (0 when absent)
  std::string set;                 // the NSET= (or ELSET=) name, upper case
  bool element_set = false;        // the patch is given as ELSET=
  std::string file;                // where the card is, for messages
  int line = 0;
};

// Where a keyword card stands, for messages; line 0 when the deck has none.
struct CardPlace {
  std::string file;
  int line = 0;
};

struct Deck {
  std::map<int, Eigen::Vector3d> nodes;           // *NODE coordinates (missing y, z read as 0)
  std::map<std::string, std::vector<int>> nsets;  // node sets by upper-case name, listed order
  std::vector<RigidBodyCard> rigid_bodies;        // every *RIGID BODY card, deck order
  // The nodes of every element (*ELEMENT), in deck order: what joins nodes
  // into neighbours for the patches of masters the importer builds itself.
  std::vector<std::vector<int>> elements;
  int max_node = 0;  // largest node number of *NODE
  // Degrees of freedom that *BOUNDARY holds: node and direction 1..6, of
  // every *BOUNDARY card of the model and its steps.
  std::set<std::pair<int, int>> held;
  // *EL PRINT cards that ask for EMAS (the mass summary): their ELSET (upper
  // case) and whether they carry TOTALS=ONLY.
  struct MassRequest {
    CardPlace place;
    std::string elset;
    bool totals_only = false;
  };
  std::vector<MassRequest> mass_requests;
  CardPlace matrix_request;        // *FREQUENCY, SOLVER=MATRIXSTORAGE
  std::vector<std::string> files;  // the deck and every file it includes
};

// Longest line a deck file may have; a longer one is taken for a file that is
// no deck (e.g. an *INCLUDE of a device).
inline constexpr size_t kMaxDeckLine = size_t{1} << 20;

// Reads the deck and the files it includes from the disk; throws ImportError
// (file and line) on a missing file, a file that is not a regular file, an
// include cycle, an overlong line, a failed read and malformed node data. An
// included name is taken relative to the file that includes it.
Deck read_deck(Disk& disk, const std::string& inp);

}  // namespace kavir::ccx
