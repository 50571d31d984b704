// The one number scanner against the forms the program's readers meet: the
// Fortran spellings of reals, what each reader's syntax adds or refuses, the
// range of double at both ends, and the precision a real was written with.
#include "records/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace kavir {
namespace {

TEST(ScanReal, FormsSyntaxAndRange) {
  NumberSyntax plain, point, no_implied, decimals2;
  point.need_point = true;
  no_implied.implied_exponent = false;
  decimals2.implied_decimals = 2;
  struct Case {
    const char* text;
    const NumberSyntax* syntax;
    NumberScan result;
    double value;
  };
  const Case cases[] = {
      {"1.5", &plain, NumberScan::kOk, 1.5},
      {"+1.5", &plain, NumberScan::kOk, 1.5},
      {"-.5", &plain, NumberScan::kOk, -0.5},
      {"5.", &plain, NumberScan::kOk, 5.0},
      {"12", &plain, NumberScan::kOk, 12.0},
      {"1.5E+03", &plain, NumberScan::kOk, 1500.0},
      {"1.5e3", &plain, NumberScan::kOk, 1500.0},
      {"6.788227013D+06", &plain, NumberScan::kOk, 6.788227013e6},
      {"2.5d-1", &plain, NumberScan::kOk, 0.25},
      {"1.234567-100", &plain, NumberScan::kOk, 1.234567e-100},  // three-digit exponent
      {"-2.+4", &plain, NumberScan::kOk, -2e4},
      {"1+3", &plain, NumberScan::kOk, 1000.0},
      // What a reader's syntax adds or refuses.
      {"12", &point, NumberScan::kMalformed, 0.0},
      {"12.", &point, NumberScan::kOk, 12.0},
      {"1.5-3", &no_implied, NumberScan::kMalformed, 0.0},
      {"1.5E-3", &no_implied, NumberScan::kOk, 1.5e-3},
      {"150", &decimals2, NumberScan::kOk, 1.5},
      {"150.", &decimals2, NumberScan::kOk, 150.0},
      {"15E1", &decimals2, NumberScan::kOk, 1.5},
      // Not numbers.
      {"", &plain, NumberScan::kMalformed, 0.0},
      {".", &plain, NumberScan::kMalformed, 0.0},
      {"+-5", &plain, NumberScan::kMalformed, 0.0},
      {"1.2.3", &plain, NumberScan::kMalformed, 0.0},
      {"1.5E", &plain, NumberScan::kMalformed, 0.0},
      {"1.5E+3+2", &plain, NumberScan::kMalformed, 0.0},
      {"1,5", &plain, NumberScan::kMalformed, 0.0},
      {"0x10", &plain, NumberScan::kMalformed, 0.0},
      {" 1.5", &plain, NumberScan::kMalformed, 0.0},  // blanks are the reader's to remove
      {"NaN", &plain, NumberScan::kNotFinite, 0.0},
      {"-Infinity", &point, NumberScan::kNotFinite, 0.0},
      // The range of double: a zero below it, nothing above it.
      {"1E-999", &plain, NumberScan::kUnderflow, 0.0},
      {"-1E-999", &plain, NumberScan::kUnderflow, -0.0},
      {"0.00001E-320", &plain, NumberScan::kUnderflow, 0.0},
      {"0.0001E-305", &plain, NumberScan::kOk, 1e-309},  // subnormal, kept
      {"1E-9999999", &plain, NumberScan::kUnderflow, 0.0},
      {"1E999", &plain, NumberScan::kOverflow, 0.0},
      {"10000E+305", &plain, NumberScan::kOverflow, 0.0},
      {"0.001E+310", &plain, NumberScan::kOk, 1e307},
      {"0E+999", &plain, NumberScan::kOk, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    double v = 99.0;
    EXPECT_EQ(scan_real(c.text, v, *c.syntax), c.result);
    EXPECT_EQ(v, c.value);
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
  }
  // A mantissa longer than any field is read all the same.
  double v = 0.0;
  EXPECT_EQ(scan_real(std::string(130, '0') + "12.5", v), NumberScan::kOk);
  EXPECT_EQ(v, 12.5);
}

// The digits a real was written with, which tell how closely two printed
// copies of one number can agree.
TEST(ScanReal, PrecisionAsWritten) {
  struct Case {
    const char* text;
    int digits, last_digit;
  };
  const Case cases[] = {
      {"1.25+3", 3, 1},
      {"4.0D-02", 2, -3},
      {"12.", 2, 0},
      {"-.5", 1, -1},
      {"1.23456789012E+06", 12, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    RealText t;
    ASSERT_EQ(scan_real(c.text, NumberSyntax(), t), NumberScan::kOk);
    EXPECT_EQ(t.digits, c.digits);
    EXPECT_EQ(t.last_digit(), c.last_digit);
  }
}

TEST(ScanInt, FormsAndRange) {
  struct Case {
    const char* text;
    NumberScan result;
    long long value;
  };
  const Case cases[] = {
      {"42", NumberScan::kOk, 42},
      {"+7", NumberScan::kOk, 7},
      {"-7", NumberScan::kOk, -7},
      {"1000000000000000000", NumberScan::kOk, 1000000000000000000LL},
      {"1000000000000000001", NumberScan::kOverflow, 0},
      {"99999999999999999999999", NumberScan::kOverflow, 0},
      {"", NumberScan::kMalformed, 0},
      {"-", NumberScan::kMalformed, 0},
      {"+-5", NumberScan::kMalformed, 0},
      {"1.0", NumberScan::kMalformed, 0},
      {"1 2", NumberScan::kMalformed, 0},
      {"12a", NumberScan::kMalformed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    long long v = 99;
    EXPECT_EQ(scan_int(c.text, v), c.result);
    EXPECT_EQ(v, c.value);
  }
  // Within the range of int.
  int i = 99;
  EXPECT_EQ(scan_int("-2147483648", i), NumberScan::kOk);
  EXPECT_EQ(i, -2147483647 - 1);
  EXPECT_EQ(scan_int("2147483648", i), NumberScan::kOverflow);
  EXPECT_EQ(i, 0);
}

}  // namespace
}  // namespace kavir
