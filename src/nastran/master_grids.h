// The masters of kavir-nastran: grids of the a-set, each with its six
// degrees of freedom, given as a list of ids and ranges ("10,20-25").
#pragma once

#include <string>
#include <vector>

namespace kavir::nastran {

// The most masters a kavir job takes.
inline constexpr int kMaxMasters = 50;

// The masters among the a-set's grids (ascending): those of the list, or
// every grid when the list is empty. Throws ImportError for an id of the
// list that is not a grid of the a-set, a list that takes no grid of it,
// and more than kMaxMasters masters (saying to choose them with --masters
// when none were given).
std::vector<int> select_master_grids(const std::vector<int>& aset_grids, const std::string& list,
                                     const std::string& punch);

}  // namespace kavir::nastran
