// Numbers as Fortran programs write them in text, read from a token or a
// fixed-column field: one scanner for every reader of the program (the
// record layouts, the FE listings' fields, the importers' decks, matrices
// and cards), so that "1.5D+03", ".5", "-2.+4" and "1.234567-100" mean the
// same everywhere.
//
// A real is a sign, digits with at most one point, and an optional exponent:
// E, e, D or d with an optional sign, or a bare sign right after the
// mantissa (the implied form of the E format's three-digit exponent,
// "1.5-3" = 1.5e-3), then digits. An integer is a sign and digits. What a
// reader adds on top (a blank field read as 0, implied decimals, a point
// required) is chosen by the reader through NumberSyntax.
#pragma once

#include <string_view>

namespace kavir {

struct NumberSyntax {
  // A real must carry a decimal point ("1." yes, "1" no).
  bool need_point = false;
  // A sign right after the mantissa starts an exponent without its letter.
  bool implied_exponent = true;
  // Without a point the digits carry this many implied decimals (the d of
  // a Fortran Fw.d or Ew.d field: "125" read with d = 2 is 1.25).
  int implied_decimals = 0;
};

enum class NumberScan {
  kOk,
  kMalformed,  // not a number of the syntax (no digit, stray characters)
  kUnderflow,  // a nonzero number below the range of double
  kOverflow,   // beyond the range of double
  kNotFinite,  // a word for NaN or infinity ("NaN", "-Inf", "infinity")
};

// The parts of a real as written, for readers that judge its precision.
struct RealText {
  double value = 0.0;
  int digits = 0;    // digits of the mantissa
  int fraction = 0;  // of them after the point
  int exponent = 0;  // as written; 0 without one
  bool point = false;
  // The power of ten of the last digit written ("1.25+3" gives 1): the value
  // is exact to half a unit there.
  int last_digit() const { return exponent - fraction; }
};

// The whole text s as a real. On kUnderflow the value is a zero of the
// number's sign; on any other failure it is 0.
NumberScan scan_real(std::string_view s, const NumberSyntax& syntax, RealText& out);

inline NumberScan scan_real(std::string_view s, double& value,
                            const NumberSyntax& syntax = NumberSyntax()) {
  RealText t;
  const NumberScan r = scan_real(s, syntax, t);
  value = t.value;
  return r;
}

// The whole text s as an integer: an optional sign and digits, within
// -10^18 .. 10^18 (beyond any field of the program's files). kMalformed or
// kOverflow otherwise, with value 0.
NumberScan scan_int(std::string_view s, long long& value);

// The same within the range of int (kOverflow beyond it, with value 0).
NumberScan scan_int(std::string_view s, int& value);

}  // namespace kavir
