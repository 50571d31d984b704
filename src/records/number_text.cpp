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
  // The text is copied, as it is scanned, into the form from_chars reads:
  // "-digits.digits" then 'e' and the exponent. On the stack unless the text
  // is longer than any field of the program's files.
  char small[128];
  std::string large;
  const size_t need = s.size() + 32;
  char* buf = small;
  if (need > sizeof small) {
    large.resize(need);
    buf = large.data();
  }
  char* w = buf;
  size_t p = 0;
  const bool negative = p < s.size() && s[p] == '-';
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) ++p;
  if (negative) *w++ = '-';
  const size_t mant_begin = p;
  int digits = 0, fraction = 0;
  bool point = false;
  for (; p < s.size(); ++p) {
    const char c = s[p];
    if (digit(c)) {
      *w++ = c;
      ++digits;
      fraction += point ? 1 : 0;
    } else if (c == '.' && !point) {
      *w++ = c;
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || (syntax.need_point && !point))
    return names_not_finite(s) ? NumberScan::kNotFinite : NumberScan::kMalformed;
  const std::string_view mant = s.substr(mant_begin, p - mant_begin);
  long long exp10 = 0;
  if (p < s.size()) {
    const char c = s[p];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    const bool bare_sign = (c == '+' || c == '-') && syntax.implied_exponent;
    if (!letter && !bare_sign) return NumberScan::kMalformed;
    if (letter) ++p;
    bool eneg = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) eneg = s[p++] == '-';
    size_t exp_digits = 0;
    for (; p < s.size() && digit(s[p]); ++p, ++exp_digits)
      if (exp10 < 100000) exp10 = exp10 * 10 + (s[p] - '0');
    if (exp_digits == 0 || p != s.size()) return NumberScan::kMalformed;
    if (eneg) exp10 = -exp10;
  }
  const int written_exponent = static_cast<int>(exp10);
  // Without a point the digits carry the implied decimals.
  if (!point) {
    exp10 -= syntax.implied_decimals;
    fraction = syntax.implied_decimals;
  }
  *w++ = 'e';
  w = std::to_chars(w, buf + need, exp10).ptr;
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(buf, w, v, std::chars_format::general);
  NumberScan result = NumberScan::kOk;
  if (r.ec == std::errc::result_out_of_range) {
    // Below the range of a double the value is a zero, above it there is
    // none: the decimal order of the leading nonzero digit tells which.
    long long order = 0;
    bool nonzero = false, past_point = false;
    for (const char c : mant) {
      if (c == '.') {
        past_point = true;
      } else {
        nonzero = nonzero || c != '0';
        if (!past_point && nonzero) ++order;
        if (past_point && !nonzero) --order;
      }
    }
    if (nonzero && order + exp10 > 0) return NumberScan::kOverflow;
    v = negative ? -0.0 : 0.0;
    result = NumberScan::kUnderflow;
  } else if (r.ec != std::errc() || r.ptr != w || !std::isfinite(v)) {
    return NumberScan::kMalformed;
  }
  out.value = v;
  out.digits = digits;
  out.fraction = fraction;
  out.exponent = written_exponent;
  out.point = point;
  return result;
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
