#include "nastran/numbers.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kavir::nastran {

bool parse_int(std::string_view s, int& v) {
  // from_chars takes a '-' of its own, but no '+' and no second sign.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  }
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

RealParse parse_real(std::string_view s, double& v, int* last_digit, int* digits_out) {
  // The text is copied into the form from_chars reads: the mantissa, then
  // 'e' and the exponent. 64 characters hold any real a field can carry.
  if (s.empty() || s.size() > 64) return RealParse::kMalformed;
  char buf[72];
  size_t n = 0;
  const char* p = s.data();
  const char* const end = p + s.size();
  if (*p == '+' || *p == '-') {
    if (*p == '-') buf[n++] = '-';
    ++p;
  }
  int digits = 0, fraction = 0;
  bool point = false;
  for (; p < end; ++p) {
    const char c = *p;
    if (c >= '0' && c <= '9') {
      buf[n++] = c;
      ++digits;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
      buf[n++] = c;
    } else {
      break;
    }
  }
  if (digits == 0 || !point) {
    // Say "not finite" for the words a program prints for NaN and infinity.
    for (const char* w : {"nan", "inf"}) {
      for (size_t i = 0; i + 3 <= s.size(); ++i) {
        size_t k = 0;
        while (k < 3 && (s[i + k] | 0x20) == w[k]) ++k;
        if (k == 3) return RealParse::kNotFinite;
      }
    }
    return RealParse::kMalformed;
  }
  int exponent = 0;
  if (p < end) {
    const char c = *p;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd')
      ++p;
    else if (c != '+' && c != '-')
      return RealParse::kMalformed;
    buf[n++] = 'e';
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
      negative = *p == '-';
      buf[n++] = *p++;
    }
    int exp_digits = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p, ++exp_digits) {
      buf[n++] = *p;
      if (exponent < 100000) exponent = exponent * 10 + (*p - '0');
    }
    if (exp_digits == 0 || p != end) return RealParse::kMalformed;
    if (negative) exponent = -exponent;
  }
  const auto r = std::from_chars(buf, buf + n, v);
  if (r.ec == std::errc::result_out_of_range) return RealParse::kNotFinite;
  if (r.ec != std::errc() || r.ptr != buf + n) return RealParse::kMalformed;
  if (!std::isfinite(v)) return RealParse::kNotFinite;
  if (last_digit != nullptr) *last_digit = exponent - fraction;
  if (digits_out != nullptr) *digits_out = digits;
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
