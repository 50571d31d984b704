// Numbers in the text files of CalculiX: whole tokens only, a leading '+'
// allowed, and the Fortran forms of reals ("1.5D+03", and "1.234567-100",
// the E format's exponent of three digits, which leaves out the letter).
#pragma once

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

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
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A whole token as a finite double; false when it is not one, is NaN or
// infinite, or lies out of the range of double.
inline bool parse_real(std::string_view s, double& v) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.size() > 60) return false;
  char buf[128];  // room for a letter before every character
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == 'D' || c == 'd') c = 'e';
    // A sign right after a digit or point starts an exponent without its letter.
    if ((c == '+' || c == '-') && i > 0 &&
        (std::isdigit(static_cast<unsigned char>(s[i - 1])) || s[i - 1] == '.'))
      buf[n++] = 'e';
    buf[n++] = c;
  }
  const auto r = std::from_chars(buf, buf + n, v);
  return r.ec == std::errc() && r.ptr == buf + n && std::isfinite(v);
}

}  // namespace kavir::ccx
