#include "nastran/numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace kavir::nastran {
namespace {

struct RealCase {
  const char* text;
  double value;
  int last_digit;
};

TEST(ParseReal, NastranForms) {
  const RealCase cases[] = {
      {"1.", 1.0, 0},
      {".5", 0.5, -1},
      {"-.5", -0.5, -1},
      {"+1.5", 1.5, -1},
      {"1.5E3", 1500.0, 2},
      {"1.5e+3", 1500.0, 2},
      {"1.5D3", 1500.0, 2},
      {"6.788227013D+06", 6.788227013e6, -3},
      {"-4.0d-02", -0.04, -3},
      {"1.5-3", 1.5e-3, -4},  // implied exponent
      {"-2.+4", -2e4, 4},     // implied exponent after the point
      {"2.5+10", 2.5e10, 9},
      {"60.25001", 60.25001, -5},
      {"1.234567-100", 1.234567e-100, -106},
      {"0.", 0.0, 0},
  };
  for (const RealCase& c : cases) {
    double v = -1.0;
    int last = 99;
    EXPECT_EQ(parse_real(c.text, v, &last), RealParse::kOk) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(last, c.last_digit) << c.text;
  }
}

TEST(ParseReal, Refused) {
  // A real needs its decimal point: "1" and "1E5" are integers or nothing.
  for (const char* t : {"1", "1E5", "-3", "", "abc", "1.5E", "1.5-", "1..5", "1.5 ", " 1.5", "--1.",
                        "1.5E+3x", "+-1.", "1.5E3.", ".", "-.", "1.5E+-3"}) {
    double v = 0.0;
    EXPECT_EQ(parse_real(t, v), RealParse::kMalformed) << t;
  }
  for (const char* t : {"NaN", "nan", "-Inf", "INF", "1.0D+999", "-1.+400", "infinity"}) {
    double v = 0.0;
    EXPECT_EQ(parse_real(t, v), RealParse::kNotFinite) << t;
  }
}

TEST(ParseInt, Forms) {
  const std::pair<const char*, int> good[] = {{"12", 12}, {"+12", 12}, {"-3", -3}, {"007", 7}};
  for (const auto& [t, want] : good) {
    int v = 0;
    EXPECT_TRUE(parse_int(t, v)) << t;
    EXPECT_EQ(v, want) << t;
  }
  for (const char* t : {"1.", "+-1", "", "+", "1e3", "99999999999", "1 ", "a1"}) {
    int v = 0;
    EXPECT_FALSE(parse_int(t, v)) << t;
  }
}

TEST(Components, DigitsAndMasks) {
  unsigned mask = 0;
  EXPECT_TRUE(parse_components("352", mask));
  char buf[8];
  EXPECT_EQ(component_digits(mask, buf), "235");
  EXPECT_TRUE(parse_components("", mask));
  EXPECT_EQ(mask, 0u);
  for (const char* t : {"0", "7", "112", "1 2", "12a"})
    EXPECT_FALSE(parse_components(t, mask)) << t;
}

}  // namespace
}  // namespace kavir::nastran
