#include "records/free_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace kavir {
namespace {

TEST(FreeFormat, RealsAreShortestAndAlwaysLookReal) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"}, {0.001, "0.001"},  {1.5e-7, "1.5E-07"}, {-12345.678, "-12345.678"},
      {0.0, "0.0"}, {-0.0, "0.0"},     {1e22, "1E+22"},     {100.0, "100.0"},
      {NAN, "***"}, {INFINITY, "***"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(free_real(v), text);
  for (double v : {0.1, 1.0 / 3.0, 2.0 / 7.0 * 1e-12, 123456.789e100})
    EXPECT_EQ(std::strtod(free_real(v).c_str(), nullptr), v);
}

TEST(FreeFormat, LinesOpenWithABlankAndSetNumbersOff) {
  EXPECT_EQ(FreeLine().str(), "");
  EXPECT_EQ(FreeLine().num(0).str(), " 0");
  EXPECT_EQ(FreeLine().num(-81).str(), " -81");
  EXPECT_EQ(FreeLine().text("Anzahl Massen : ").num(12).str(), " Anzahl Massen : 12");
  EXPECT_EQ(FreeLine().text("KSYS ").num(2).text(" AUF ").num(2).num(102).str(),
            " KSYS 2 AUF 2 102");
  EXPECT_EQ(FreeLine().text("FELD 2 ORDNUNG ").num(12).text("TYP 3 KONST").str(),
            " FELD 2 ORDNUNG 12 TYP 3 KONST");
  EXPECT_EQ(FreeLine().text("##").num(1).num(2).str(), " ## 1 2");
  EXPECT_EQ(FreeLine().text("a").text("b").text("").str(), " ab");
  EXPECT_EQ(FreeLine().num(1.0).num(2.5).str(), " 1.0 2.5");
}

}  // namespace
}  // namespace kavir
