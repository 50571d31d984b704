// Inline SVG drawings of the result page: three orthogonal views of the
// bodies, a band bar per fitted quantity, the eps of every pass, the FE and
// lumped-model frequencies of every mode, and the MAC matrix as a heat map.
// Every function takes parts of the result document and returns well-formed
// markup; values that are null are left out.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kavir {

// A number as the result document writes it; a dash for null.
std::string number_text(const nlohmann::json& v);

// A coordinate or length for SVG attributes (two decimals; 0 when not finite).
std::string svg_num(double v);

// The nodes and bodies projected on the plane of axes a and b (0 x, 1 y,
// 2 z): every body a circle at its centre of mass with an area in proportion
// to its mass, joined to its node by its offset.
std::string body_view(const nlohmann::json& bodies, int a, int b, const std::string& title);

// Target, band and achieved value of one quantity on a common scale.
std::string band_bar(const nlohmann::json& quantity);

// The eps reached by each pass as bars.
std::string pass_chart(const nlohmann::json& passes);

// The frequencies of the dynamic check's modes (fe_hz, lumped_hz): one
// column per mode, the FE frequency an open circle, the lumped model's a
// cross, joined by a line. The frequency axis is logarithmic when the
// frequencies span more than a factor of 20, else linear from 0.
std::string frequency_plot(const nlohmann::json& modes);

// The MAC matrix: FE eigenvector k down, lumped mode j across.
std::string mac_map(const nlohmann::json& mac);

}  // namespace kavir
