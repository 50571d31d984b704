// Fixed-column text: numbers written to fill a field of given width with as
// many significant digits as fit, lines built column by column, and fields
// read back the way a fixed-column reader takes them.
#pragma once

#include <string>
#include <string_view>

namespace listings {

// Exponent form ("-1.23456789E+05"), right-aligned, with as many digits as
// fit the width (at most max_digits).
std::string exp_field(double v, int width, int max_digits = 17);
// The same with the exponent as short as it can be (" -1.234567890E5"), so
// that a field of a reader that takes any Fortran exponent form holds one
// or two digits more; the first column stays blank.
std::string full_exp_field(double v, int width, int max_digits = 17);
// Exponent or plain decimal form, whichever reads back closer to v, in all
// but the first column of the field (which stays blank).
std::string real_field(double v, int width);
// A real for a short field of a control record: plain digits with a decimal
// point where they fit, else the exponent form.
std::string record_real(double v, int width);
std::string int_field(long long v, int width);

// The value a field's text stands for (the text is a number written by the
// functions above).
double value_of(std::string_view field);

// A line built by placing texts at 1-based columns (blanks in between).
class Line {
 public:
  Line& put(int col, std::string_view text);
  std::string str() const;  // without trailing blanks

 private:
  std::string s_;
};

// How a fixed-column reader sees one field of a line.
enum class FieldRead {
  Number,     // blank (reads as 0) or a clean number of the field's kind
  Bad,        // starts with a character that no number starts with: unreadable
  Ambiguous,  // anything else; never written by the generator
};

// Reads columns col .. col+width-1 (1-based) of the line, blank-padded.
FieldRead read_field(std::string_view line, int col, int width, bool integer, double* value);

}  // namespace listings
