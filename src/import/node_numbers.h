// The node numbers a job's listings give its bodies: the FE program's own
// ids where they fit, else 1..N in the masters' order.
#pragma once

#include <string>
#include <vector>

namespace kavir::importer {

// The node listing's number field holds six digits.
inline constexpr int kMaxListedNode = 999999;
// kavir's report prints node numbers in four columns (its first body of a
// block in five) and the MBS data file's comments in four: larger ones show
// as asterisks there.
inline constexpr int kMaxShownNode = 9999;

struct NodeNumbers {
  std::vector<int> listed;  // per master, in order: what the listings carry
  bool renumbered = false;  // listed is 1..N, not the FE ids
};

// The FE ids as they are, unless `renumber` asks for 1..N or an id does not
// fit the listing's field.
NodeNumbers job_node_numbers(const std::vector<int>& ids, bool renumber);

// The summary's lines on the numbering: the map from job node to FE id
// (`word`: "grid", "REF NODE") when renumbered, or a hint when ids above
// kMaxShownNode will show as asterisks in kavir's report; none otherwise.
std::vector<std::string> node_number_lines(const NodeNumbers& n, const std::vector<int>& ids,
                                           const std::string& word);

}  // namespace kavir::importer
