// What kavir-ccx's --masters asks for: the deck's *RIGID BODY cards (all, or
// those whose REF NODE is in a node set), masters at nodes the user names,
// or masters the importer chooses.
#pragma once

#include <string>

namespace kavir::ccx {

struct MasterRequest {
  enum class Kind { kCards, kNodes, kAuto };
  Kind kind = Kind::kCards;
  std::string set;    // kCards: only the cards whose REF NODE is in it ("" for all)
  std::string nodes;  // kNodes: node ids and ranges, "101,200-210"
  int count = 0;      // kAuto: the masters wanted, 0 for the fewest that do
};

// The argument of --masters: "auto" or "auto:N" (N from 1 to 50, either
// case), a list of node ids and ranges (it starts with a digit), else the
// name of a node set. "" when it reads, else what is wrong with it.
std::string read_master_request(const std::string& text, MasterRequest& out);

}  // namespace kavir::ccx
