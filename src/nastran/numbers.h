// Numbers in the fields of Nastran cards. An integer has no decimal point; a
// real needs one ("1.", ".5", "-2.5") and may carry an exponent with E or D
// ("1.5E+3", "6.788227013D+06") or an implied one, a sign right after the
// mantissa ("1.5-3" = 1.5e-3, "-2.+4" = -2e4).
#pragma once

#include <string_view>

namespace kavir::nastran {

// A whole field as an int: an optional sign and digits; false otherwise or
// when out of the range of int.
bool parse_int(std::string_view s, int& v);

enum class RealParse {
  kOk,
  kMalformed,  // not a Nastran real (no decimal point, stray characters)
  kNotFinite,  // NaN, infinity, or out of the range of double
};

// A whole field as a finite double. last_digit (when given) receives the
// power of ten of the last digit written ("1.25+3" gives 1, "4.0D-02" gives
// -3): the value is exact to half a unit there, which is how closely two
// printed copies of one number can be told to agree.
// digits (when given) receives the number of digits of the mantissa.
RealParse parse_real(std::string_view s, double& v, int* last_digit = nullptr,
                     int* digits = nullptr);

// "12" for the components {1, 2}: the digits of a component bit mask (bit c
// for component c, 1..6).
std::string_view component_digits(unsigned mask, char (&buf)[8]);

// A field of component digits ("123456", "35") as a bit mask (bit c for
// component c); false for anything but distinct digits 1..6. A blank field
// gives 0.
bool parse_components(std::string_view s, unsigned& mask);

}  // namespace kavir::nastran
