/*
 * Numbers become fixed-width text by trial: a writer formats with the most digits first and drops
 * one at a time until the text fits. value_of reads such text back, and real_field and record_real
 * call it to judge their candidates by the number a reader would get. Line collects the finished
 * fields at their columns. read_field goes the other way, cutting a field out of a line and
 * sorting it into number, unreadable or ambiguous.
 */
#include "fe_listings/fields.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "records/layout.h"
#include "records/number_text.h"

namespace listings {

using kavir::NumberScan;
using kavir::NumberSyntax;
using kavir::RealText;
using kavir::scan_int;
using kavir::scan_real;

namespace {

// fmt must hold two stars, filled by width and prec, and one double. snprintf cuts longer text to
// 63 characters, which still fails the fit tests as long as the field is narrower than that.
std::string print(const char* fmt, int width, int prec, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, width, prec, v);
  return buf;
}

}  // namespace

// Padding makes the text at least width long, so the size test fails just when the digits
// overflow. Nine digits with a sign and a two-digit exponent, "-1.23456789E+05", fill 15 columns
// exactly; a three-digit exponent costs one more digit.
std::string exp_field(double v, int width, int max_digits) {
  for (int digits = max_digits; digits >= 1; --digits) {
    std::string s = print("%*.*E", width, digits - 1, v);
    if (static_cast<int>(s.size()) <= width) return s;
  }
  // Not even one digit fits: the field is filled with stars, so the columns after it keep their
  // place.
  return std::string(width, '*');
}

// The exponent is shortened before the fit is tested, which is where the extra digits come from.
// For -123456.789 in 15 columns the loop stops at ten digits: "-1.234567890E5" has 14 characters,
// and one blank goes in front.
std::string full_exp_field(double v, int width, int max_digits) {
  for (int digits = max_digits; digits >= 1; --digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*E", digits - 1, v);
    std::string s = buf;
    // The exponent as few digits as it needs, its sign only when negative:
    // "E+05" becomes "E5", "E-07" "E-7", "E+00" "E0".
    const size_t e = s.find('E');
    // Infinity and NaN print without an "E" and pass through unchanged.
    if (e != std::string::npos && e + 2 < s.size()) {
      const bool negative = s[e + 1] == '-';
      std::string exp = s.substr(e + 2);
      while (exp.size() > 1 && exp.front() == '0') exp.erase(0, 1);
      s = s.substr(0, e + 1) + (negative ? "-" : "") + exp;
    }
    // The first column stays blank, so that neighbouring numbers never touch.
    if (static_cast<int>(s.size()) < width)
      return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
  }
  return std::string(width, '*');
}

// Both forms are read back and the smaller error wins. 1234.5678 in 12 columns gives
// "1.23457E+03", off by about 0.002, and "1234.567800", which is exact, so the plain form is
// taken. On a tie the exponent form stays, and so it does for NaN, where the comparison is false.
std::string real_field(double v, int width) {
  // One column stays blank, so that neighbouring numbers never touch.
  const int w = width - 1;
  std::string best = exp_field(v, w);
  double best_err = std::abs(value_of(best) - v);
  // A leading digit and the point take two columns, hence the start at w - 2. The first text that
  // fits has the most decimals, so the loop ends there whether or not it beats the exponent form.
  for (int dec = w - 2; dec >= 0; --dec) {
    const std::string s = print("%*.*f", w, dec, v);
    if (static_cast<int>(s.size()) > w) continue;
    if (std::abs(value_of(s) - v) < best_err) best = s;
    break;
  }
  return std::string(width - best.size(), ' ') + best;
}

// %G drops trailing zeros, so 0.001 comes out as "0.001" at the first precision tried. One third
// in 8 columns has no exact text; the second pass then takes "0.333333", the first that fits.
std::string record_real(double v, int width) {
  // The shortest text that reads back exactly, else the closest that fits.
  for (bool exact : {true, false}) {
    for (int prec = 15; prec >= 1; --prec) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*G", prec, v);
      std::string s = buf;
      // A whole number gets a decimal point, "1" becoming "1.0", before its length is tested;
      // "1E-05" already reads as a real and is left alone.
      if (s.find_first_of(".E") == std::string::npos) s += ".0";
      if (static_cast<int>(s.size()) <= width && (!exact || value_of(s) == v))
        return std::string(width - s.size(), ' ') + s;
    }
  }
  return exp_field(v, width);
}

std::string int_field(long long v, int width) {
  return kavir::format_int(v, width);
}

// Blank and malformed text both give 0.0, so a caller that must tell them apart needs read_field.
// Overflow becomes an infinity with the sign of the first non-blank character.
double value_of(std::string_view field) {
  const size_t b = field.find_first_not_of(' ');
  if (b == std::string_view::npos) return 0.0;
  const std::string_view t = field.substr(b, field.find_last_not_of(' ') - b + 1);
  RealText r;
  switch (scan_real(t, NumberSyntax(), r)) {
    case NumberScan::kOk:
    case NumberScan::kUnderflow:
      return r.value;
    case NumberScan::kOverflow:
      return t[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    case NumberScan::kNotFinite:
      // The words printf writes for infinity and NaN.
      return std::strtod(std::string(t).c_str(), nullptr);
    case NumberScan::kMalformed:
      break;
  }
  return 0.0;
}

// Text placed later overwrites what stands in its columns, and a gap before it is filled with
// blanks. col must be at least 1, because col - 1 is converted to an unsigned position.
Line& Line::put(int col, std::string_view text) {
  const size_t at = static_cast<size_t>(col - 1);
  if (s_.size() < at + text.size()) s_.resize(at + text.size(), ' ');
  s_.replace(at, text.size(), text);
  return *this;
}

std::string Line::str() const {
  const size_t end = s_.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s_.substr(0, end + 1);
}

// Columns beyond the end of the line count as blanks, so a short line reads like a padded one.
// *value is 0 unless a number was read.
FieldRead read_field(std::string_view line, int col, int width, bool integer, double* value) {
  std::string f;
  for (int c = col; c < col + width; ++c) {
    const size_t at = static_cast<size_t>(c - 1);
    f += at < line.size() ? line[at] : ' ';
  }
  const size_t b = f.find_first_not_of(' ');
  *value = 0.0;
  if (b == std::string::npos) return FieldRead::Number;
  const std::string t = f.substr(b, f.find_last_not_of(' ') - b + 1);
  // A clean number of the field's kind, without the implied exponent the
  // generator never writes.
  if (integer) {
    long long v = 0;
    if (scan_int(t, v) == NumberScan::kOk) {
      *value = static_cast<double>(v);
      return FieldRead::Number;
    }
  } else {
    NumberSyntax clean;
    clean.implied_exponent = false;
    RealText r;
    const NumberScan s = scan_real(t, clean, r);
    // An underflowing number is still accepted, with the value the scan gives. An overflowing one
    // falls through to the test of its first characters.
    if (s == NumberScan::kOk || s == NumberScan::kUnderflow) {
      *value = r.value;
      return FieldRead::Number;
    }
  }
  // Text that did not scan is sorted by its start alone: "NODE" is Bad, while "Infinity" is
  // Ambiguous because its first three letters match INF in upper case.
  const char c0 = t[0];
  const bool numeric_start = (c0 >= '0' && c0 <= '9') || c0 == '+' || c0 == '-' || c0 == '.';
  std::string head = t.substr(0, 3);
  // toupper is undefined for negative values, which a plain char may hold, hence the cast to
  // unsigned char first.
  for (char& c : head) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (numeric_start || head == "INF" || head == "NAN") return FieldRead::Ambiguous;
  return FieldRead::Bad;
}

}  // namespace listings
