#include "records/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

namespace kavir {

namespace {

bool digit(char c) {
  return c >= '0' && c <= '9';
}

// True when the text holds a word that a program prints for NaN or
// infinity, in any case.
bool names_not_finite(std::string_view s) {
  for (const char* w : {"nan", "inf"}) {
    for (size_t i = 0; i + 3 <= s.size(); ++i) {
      size_t k = 0;
      while (k < 3 && (s[i + k] | 0x20) == w[k]) ++k;
      if (k == 3) return true;
    }
  }
  return false;
}

}  // namespace

NumberScan scan_real(std::string_view s, const NumberSyntax& syntax, RealText& out) {
  out = RealText();
  size_t p = 0;
  const bool negative = p < s.size() && s[p] == '-';
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  const size_t mant_begin = p;
  // The decimal order of the leading nonzero digit (digits before the
  // point), to tell an underflow from an overflow.
  long long order = 0;
  bool nonzero = false;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (digit(c)) {
      ++out.digits;
      if (c != '0') nonzero = true;
      if (out.point) ++out.fraction;
      if (!out.point && nonzero) ++order;
      if (out.point && !nonzero) --order;
    } else if (c == '.' && !out.point) {
      out.point = true;
    } else {
      break;
    }
  }
  if (out.digits == 0 || (syntax.need_point && !out.point)) {
    const NumberScan r = names_not_finite(s) ? NumberScan::kNotFinite : NumberScan::kMalformed;
    out = RealText();
    return r;
  }
  const std::string_view mant = s.substr(mant_begin, p - mant_begin);
  long long exp10 = 0;
  if (p < s.size()) {
    const char c = s[p];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    const bool bare_sign = (c == '+' || c == '-') && syntax.implied_exponent;
    if (!letter && !bare_sign) {
      out = RealText();
      return NumberScan::kMalformed;
    }
    if (letter) ++p;
    bool eneg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) eneg = s[p++] == '-';
    size_t exp_digits = 0;
    for (; p < s.size() && digit(s[p]); ++p, ++exp_digits)
      if (exp10 < 100000) exp10 = exp10 * 10 + (s[p] - '0');
    if (exp_digits == 0 || p != s.size()) {
      out = RealText();
      return NumberScan::kMalformed;
    }
    if (eneg) exp10 = -exp10;
  }
  out.exponent = static_cast<int>(exp10);
  // Without a point the digits carry the implied decimals.
  if (!out.point) {
    exp10 -= syntax.implied_decimals;
    out.fraction = syntax.implied_decimals;
  }
  // "-digits.digitse<exp10>" for from_chars, on the stack unless the text is
  // longer than any field of the program's files.
  char small[128];
  std::string large;
  const size_t need = mant.size() + 32;
  char* buf = small;
  if (need > sizeof small) {
    large.resize(need);
    buf = large.data();
  }
  char* end = buf;
  if (negative) *end++ = '-';
  std::memcpy(end, mant.data(), mant.size());
  end += mant.size();
  *end++ = 'e';
  end = std::to_chars(end, buf + need, exp10).ptr;
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(buf, end, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Below the range of a double the value is a zero, above it there is none.
    const bool under = !nonzero || order + exp10 <= 0;
    const RealText parts = out;
    out = RealText();
    if (!under) return NumberScan::kOverflow;
    out = parts;
    out.value = negative ? -0.0 : 0.0;
    return NumberScan::kUnderflow;
  }
  if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) {
    out = RealText();
    return NumberScan::kMalformed;
  }
  out.value = v;
  return NumberScan::kOk;
}

NumberScan scan_int(std::string_view s, long long& value) {
  value = 0;
  size_t p = 0;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  if (p >= s.size()) return NumberScan::kMalformed;
  unsigned long long v = 0;
  for (; p < s.size(); ++p) {
    if (!digit(s[p])) return NumberScan::kMalformed;
    v = v * 10 + static_cast<unsigned>(s[p] - '0');
    if (v > 1000000000000000000ULL) return NumberScan::kOverflow;
  }
  value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
  return NumberScan::kOk;
}

NumberScan scan_int(std::string_view s, int& value) {
  value = 0;
  long long v = 0;
  const NumberScan r = scan_int(s, v);
  if (r != NumberScan::kOk) return r;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return NumberScan::kOverflow;
  value = static_cast<int>(v);
  return NumberScan::kOk;
}

}  // namespace kavir
