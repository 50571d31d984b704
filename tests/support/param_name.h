// Parts of the names that the parameterised suites give their cases (letters,
// digits and '_' only, as GoogleTest and ctest want them).
#pragma once

#include <string>

namespace kavir::testing {

// A whole number with "m" for its minus sign: -2 gives "m2".
inline std::string signed_name(int v) {
  return v < 0 ? "m" + std::to_string(-static_cast<long long>(v)) : std::to_string(v);
}

}  // namespace kavir::testing
