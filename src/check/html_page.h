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

}  // namespace kavir
