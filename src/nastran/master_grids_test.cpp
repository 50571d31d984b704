#include "nastran/master_grids.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "nastran/grid_choice.h"
#include "nastran/import_error.h"

namespace kavir::nastran {
namespace {

// kavir takes up to 50 bodies: an a-set (or a --masters list) of exactly
// 50 grids is taken whole, one of 51 is refused.
TEST(SelectMasterGrids, FiftyAtMost) {
  struct Case {
    const char* what;
    int grids;
    const char* list;
    const char* refusal;  // null: taken
  };
  const Case cases[] = {
      {"50 grids, no list", 50, "", nullptr},
      {"51 grids, no list", 51, "", "has 51 grids, more than the 50 masters kavir takes"},
      {"a list of 50", 60, "1-50", nullptr},
      {"a list of 51", 60, "1-51", "--masters names 51 grids, more than the 50 masters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> aset(static_cast<size_t>(c.grids));
    std::iota(aset.begin(), aset.end(), 1);
    try {
      const std::vector<int> m = select_master_grids(aset, c.list, "p.pch");
      EXPECT_EQ(c.refusal, nullptr) << "taken";
      EXPECT_EQ(m.size(), 50u);
    } catch (const ImportError& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

TEST(AutoMasters, ReadsTheChoiceAndLeavesListsAlone) {
  int count = -1;
  EXPECT_TRUE(auto_masters("auto", count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(auto_masters("Auto:7", count));
  EXPECT_EQ(count, 7);
  EXPECT_FALSE(auto_masters("10,20-25", count));
  EXPECT_FALSE(auto_masters("automatic", count));
  for (const char* bad : {"auto:0", "auto:51", "auto:", "auto:3x"}) {
    try {
      auto_masters(bad, count);
      ADD_FAILURE() << bad;
    } catch (const ImportError& e) {
      EXPECT_NE(std::string(e.what()).find("a whole number N from 1 to 50"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
}  // namespace kavir::nastran
