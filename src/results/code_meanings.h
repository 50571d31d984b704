// What the coded run parameters and the return code of a successful run mean,
// in the page's words, so that a reader of the result page need not look
// them up.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kavir {

// The meaning of parameter key (as the result document names it: "KIND",
// "NORM", "FECODE", "MBSCODE", "OBJFUN", "MODPAR", "SAMPLE") at value v;
// empty for a parameter that is no code or a value that is not a number.
std::string parameter_meaning(const std::string& key, const nlohmann::json& v);

// The meaning of the return code of a run that has a result (0); empty for
// others, whose failure text the page shows.
std::string return_code_meaning(const nlohmann::json& code);

}  // namespace kavir
