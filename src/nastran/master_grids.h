// The masters of kavir-nastran: grids of the a-set, each with its six
// degrees of freedom, given as a list of ids and ranges ("10,20-25").
#pragma once

#include <string>
#include <vector>

namespace kavir::nastran {

// The most masters a kavir job takes.
inline constexpr int kMaxMasters = 50;

// A --masters list: ids and ranges A-B (A <= B) separated by commas, blanks
// allowed around them; a single id as the range A-A.
struct GridRange {
  int first = 0, last = 0;
  bool single = false;  // given as an id, which must then be a grid of the a-set
};

// Throws ImportError naming the faulty item for an empty list or item, a
// token that is not a whole number above 0 and a range that runs backwards.
std::vector<GridRange> parse_master_grids(const std::string& list);

// The masters among the a-set's grids (ascending): those of the list, or
// every grid when the list is empty. Throws ImportError for an id of the
// list that is not a grid of the a-set, a list that takes no grid of it,
// and more than kMaxMasters masters (saying to choose them with --masters
// when none were given).
std::vector<int> select_master_grids(const std::vector<int>& aset_grids, const std::string& list,
                                     const std::string& punch);

}  // namespace kavir::nastran
