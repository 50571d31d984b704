#include "import/node_numbers.h"

#include <algorithm>

namespace kavir::importer {

NodeNumbers job_node_numbers(const std::vector<int>& ids, bool renumber) {
  NodeNumbers n;
  n.renumbered = renumber || std::any_of(ids.begin(), ids.end(),
                                         [](int id) { return id < 1 || id > kMaxListedNode; });
  for (size_t i = 0; i < ids.size(); ++i)
    n.listed.push_back(n.renumbered ? static_cast<int>(i) + 1 : ids[i]);
  return n;
}

std::vector<std::string> node_number_lines(const NodeNumbers& n, const std::vector<int>& ids,
                                           const std::string& word) {
  std::vector<std::string> l;
  if (n.renumbered) {
    const bool wide =
        std::any_of(ids.begin(), ids.end(), [](int id) { return id < 1 || id > kMaxListedNode; });
    const std::string why = wide ? " (" + word + " ids above " + std::to_string(kMaxListedNode) +
                                       " do not fit the node listing)"
                                 : " (--renumber)";
    l.push_back("Job nodes numbered 1 to " + std::to_string(ids.size()) + " in the masters' order" +
                why + "; job node = " + word + ":");
    std::string line;
    for (size_t i = 0; i < ids.size(); ++i) {
      const std::string pair = std::to_string(i + 1) + " = " + std::to_string(ids[i]);
      if (!line.empty() && line.size() + pair.size() + 2 > 78) {
        l.push_back(line + ",");
        line.clear();
      }
      line += (line.empty() ? "  " : ", ") + pair;
    }
    if (!line.empty()) l.push_back(line);
  } else if (std::any_of(ids.begin(), ids.end(), [](int id) { return id > kMaxShownNode; })) {
    l.push_back("Note: " + word + " ids above " + std::to_string(kMaxShownNode) +
                " show as asterisks in kavir's report and in the comments of its MBS data "
                "file; --renumber numbers the job's nodes 1 to N");
  }
  return l;
}

}  // namespace kavir::importer
