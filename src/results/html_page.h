// The result page of a run (JOB.html): one self-contained XHTML-compatible
// page with inline SVG and CSS, drawn from the machine-readable result so
// that the page shows the same numbers.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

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

// Two table cells for one value of the result document: the whole part
// right-aligned, the fraction left-aligned, both with the full value as
// JOB.json writes it in their title attribute (hovering shows it). An
// integer fills the first cell; null or a missing value is a dash without a
// title.
std::string number_cells(const nlohmann::json& v);

}  // namespace kavir
