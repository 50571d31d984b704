// The masters the importer built, as deck cards the user can paste into the
// model part of the deck: per master a new node for the rotations, the
// patch's node set and the *RIGID BODY card with the master node as REF
// NODE. A deck with them gives kavir-ccx the same masters from its cards.
#pragma once

#include <string>
#include <vector>

#include "ccx/masters.h"

namespace kavir::ccx {

// The first line of the file, by which kavir-ccx knows it wrote it.
inline constexpr const char* kCardsStamp = "** kavir-ccx: masters as *RIGID BODY cards";

// The file's lines (without line ends); `about` goes into a comment line
// (the deck and how the masters were chosen).
std::vector<std::string> rigid_body_cards(const std::vector<Master>& masters,
                                          const std::string& about);

}  // namespace kavir::ccx
