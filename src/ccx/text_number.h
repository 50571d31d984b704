// Numbers in the text files of CalculiX: whole tokens only, a leading '+'
// allowed, and the Fortran forms of reals ("1.5D+03", and "1.234567-100",
// the E format's exponent of three digits, which leaves out the letter), read
// by the program's one number scanner.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

#include "records/number_text.h"

namespace kavir::ccx {

// The text without blanks, tabs and carriage returns at either end.
inline std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The text in upper case (set and card names, which CalculiX compares so).
inline std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A whole token as an int; false when it is not one (or out of range).
inline bool parse_int(std::string_view s, int& v) {
  return scan_int(s, v) == NumberScan::kOk;
}

// A whole token as a finite double; false when it is not one, is NaN or
// infinite, or lies out of the range of double (CalculiX writes neither).
inline bool parse_real(std::string_view s, double& v) {
  if (s.size() > 60) return false;
  return scan_real(s, v) == NumberScan::kOk;
}

}  // namespace kavir::ccx
