#include "import/node_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavir::importer {
namespace {

TEST(JobNodeNumbers, FeIdsWhereTheyFitElseOneToN) {
  struct Case {
    const char* what;
    std::vector<int> ids;
    bool renumber;
    std::vector<int> listed;
    std::vector<std::string> lines;  // of the summary
  };
  const Case cases[] = {
      {"ids that fit everywhere", {3, 17, 9999}, false, {3, 17, 9999}, {}},
      {"ids that fit the listing but not kavir's report",
       {10, 10000},
       false,
       {10, 10000},
       {"Note: grid ids above 9999 show as asterisks in kavir's report and in the comments of "
        "its MBS data file; --renumber numbers the job's nodes 1 to N"}},
      {"an id beyond the listing's six digits",
       {999999, 10002001},
       false,
       {1, 2},
       {"Job nodes numbered 1 to 2 in the masters' order (grid ids above 999999 do not fit the "
        "node listing); job node = grid:",
        "  1 = 999999, 2 = 10002001"}},
      {"on request",
       {10, 20, 30},
       true,
       {1, 2, 3},
       {"Job nodes numbered 1 to 3 in the masters' order (--renumber); job node = grid:",
        "  1 = 10, 2 = 20, 3 = 30"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NodeNumbers n = job_node_numbers(c.ids, c.renumber);
    EXPECT_EQ(n.listed, c.listed);
    EXPECT_EQ(n.renumbered, c.listed != c.ids);
    EXPECT_EQ(node_number_lines(n, c.ids, "grid"), c.lines);
  }
  // Fifty masters: the map goes over lines of at most 80 columns.
  std::vector<int> ids;
  for (int i = 0; i < 50; ++i) ids.push_back(10002001 + 1000 * i);
  const std::vector<std::string> lines =
      node_number_lines(job_node_numbers(ids, false), ids, "grid");
  ASSERT_GT(lines.size(), 2u);
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i].size(), 80u) << lines[i];
  EXPECT_NE(lines.back().find("50 = 10051001"), std::string::npos);
}

}  // namespace
}  // namespace kavir::importer
