// A --masters list of both importers: ids and ranges ("10,20-25") of nodes
// or grids.
#pragma once

#include <string>
#include <vector>

namespace kavir::importer {

// Ids and ranges A-B (A <= B) separated by commas, blanks allowed around
// them; a single id as the range A-A.
struct IdRange {
  int first = 0, last = 0;
  bool single = false;  // given as an id, which must then name a master
};

// Throws ImportError naming the faulty item for an empty list or item, a
// token that is not a whole number above 0 and a range that runs backwards;
// `word` names an id in the messages ("grid", "node").
std::vector<IdRange> parse_id_ranges(const std::string& list, const std::string& word);

// Whether a --masters argument asks the importer to choose the masters:
// "auto" or "auto:N" in either case (N from 1 to max). count gets N, 0 for
// "auto"; fault says what is wrong with an N that does not read.
bool auto_masters(const std::string& text, int max, int& count, std::string& fault);

}  // namespace kavir::importer
