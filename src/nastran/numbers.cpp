#include "nastran/numbers.h"

#include "records/number_text.h"

namespace kavir::nastran {

bool parse_int(std::string_view s, int& v) {
  return scan_int(s, v) == NumberScan::kOk;
}

RealParse parse_real(std::string_view s, double& v, int* last_digit, int* digits_out) {
  // 64 characters hold any real a field can carry.
  if (s.empty() || s.size() > 64) return RealParse::kMalformed;
  NumberSyntax syntax;
  syntax.need_point = true;  // "12" is an integer, not a real
  RealText t;
  switch (scan_real(s, syntax, t)) {
    case NumberScan::kOk:
      break;
    case NumberScan::kMalformed:
      return RealParse::kMalformed;
    default:  // out of the range of double, NaN or infinity
      return RealParse::kNotFinite;
  }
  v = t.value;
  if (last_digit != nullptr) *last_digit = t.last_digit();
  if (digits_out != nullptr) *digits_out = t.digits;
  return RealParse::kOk;
}

std::string_view component_digits(unsigned mask, char (&buf)[8]) {
  size_t n = 0;
  for (int c = 1; c <= 6; ++c)
    if (mask & (1u << c)) buf[n++] = static_cast<char>('0' + c);
  return std::string_view(buf, n);
}

bool parse_components(std::string_view s, unsigned& mask) {
  mask = 0;
  for (const char c : s) {
    if (c < '1' || c > '6') return false;
    const unsigned bit = 1u << (c - '0');
    if (mask & bit) return false;
    mask |= bit;
  }
  return true;
}

}  // namespace kavir::nastran
