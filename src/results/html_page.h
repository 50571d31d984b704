// The result page of a run (JOB.html): one self-contained XHTML-compatible
// page with inline SVG and CSS, drawn from the machine-readable result so
// that the page shows the same numbers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kavir {

// The page for a result document of success_result or failure_result. Any
// text from the run is escaped.
std::string html_page(const nlohmann::json& result);

// A real as the page's tables show it, split at the decimal point so that a
// column lines up on the point: whole is the sign and the digits before the
// point, fraction the point, the digits after it and any exponent (empty
// when there is no point).
//
// Six significant digits, trailing zeros kept. Values whose rounded
// magnitude lies in [1e-3, 1e6) are written in fixed notation ("23.3773",
// "0.00304040", "100000"); others as mantissa times a power of ten with a
// superscript exponent ("3.04040×10⁻⁶"). Zero is "0". The digits are rounded
// half away from zero from the shortest decimal text that reads back to the
// value (the text JOB.json holds), so 99999.95 shows as 100000 as a person
// would round the number of the file. NaN shows as a dash, infinities as
// "∞" and "-∞".
struct PageNumber {
  std::string whole;
  std::string fraction;
};
PageNumber page_number(double v);

// How one column of a table shows its reals: in fixed notation with one count
// of decimals, or every value as mantissa times a power of ten.
struct ColumnFormat {
  bool fixed = true;
  int decimals = 5;  // digits after the point in fixed notation
};

// The format of a column of values: fixed when every non-zero real's rounded
// magnitude lies in [1e-3, 1e6) and they span at most four decades, with the
// decimals that give the smallest six significant digits (the largest then
// shows up to nine); else mantissa times a power of ten with six significant
// digits. Integers, zeros, nulls and non-finite values do not decide it. A
// single value's format is page_number's.
ColumnFormat column_format(const std::vector<nlohmann::json>& values);
PageNumber page_number(double v, const ColumnFormat& f);

// Two table cells for one value of the result document: the whole part
// right-aligned, the fraction left-aligned, both with the full value as
// JOB.json writes it in their title attribute (hovering shows it). An
// integer fills the first cell; null or a missing value is a dash without a
// title.
std::string number_cells(const nlohmann::json& v);
std::string number_cells(const nlohmann::json& v, const ColumnFormat& f);

}  // namespace kavir
