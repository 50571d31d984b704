/*
 * Runs read_master_request over a table of arguments and checks either the fault or every field of
 * the request.
 */
#include "ccx/master_request.h"

#include <gtest/gtest.h>

namespace kavir::ccx {
namespace {

TEST(MasterRequest, ReadsEveryForm) {
  using Kind = MasterRequest::Kind;
  // An accepted row also states the fields its form leaves alone, so a list that leaked into set,
  // or a set name into nodes, would fail.
  const struct {
    const char* text;
    Kind kind;
    int count;
    const char* set;
    const char* nodes;
    const char* fault;  // part of the message, "" when it reads
  } cases[] = {
      {"auto", Kind::kAuto, 0, "", "", ""},
      {"AUTO:12", Kind::kAuto, 12, "", "", ""},
      {"auto:50", Kind::kAuto, 50, "", "", ""},
      {"auto:0", Kind::kAuto, 0, "", "", "a whole number N from 1 to 50, not '0'"},
      {"auto:51", Kind::kAuto, 0, "", "", "not '51'"},
      {"auto:x", Kind::kAuto, 0, "", "", "not 'x'"},
      {"101,200-210", Kind::kNodes, 0, "", "101,200-210", ""},
      {"tip", Kind::kCards, 0, "tip", "", ""},
      // A set whose name starts like the keyword is a set.
      {"automatic", Kind::kCards, 0, "automatic", "", ""},
      {"", Kind::kCards, 0, "", "", "needs a node set, a list of nodes or auto"},
  };
  for (const auto& c : cases) {
    MasterRequest r;
    const std::string fault = read_master_request(c.text, r);
    // For a refused argument only the fragment of the message is compared; the count, set and
    // nodes in such a row are not looked at.
    if (*c.fault != '\0') {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.text << ": " << fault;
      continue;
    }
    EXPECT_EQ(fault, "") << c.text;
    EXPECT_EQ(r.kind, c.kind) << c.text;
    EXPECT_EQ(r.count, c.count) << c.text;
    EXPECT_EQ(r.set, c.set) << c.text;
    EXPECT_EQ(r.nodes, c.nodes) << c.text;
  }
}

}  // namespace
}  // namespace kavir::ccx
