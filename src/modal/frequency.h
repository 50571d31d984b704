// The frequency in Hz of an eigenvalue omega^2 in (rad/s)^2, for every
// program part that shows one.
#pragma once

#include <cmath>
#include <numbers>

namespace kavir {

// sqrt(omega^2) / 2 pi; 0 for an eigenvalue that is not above 0 (a rigid-body
// mode to round-off) or not a number.
inline double hz(double omega2) {
  return omega2 > 0.0 ? std::sqrt(omega2) / (2.0 * std::numbers::pi) : 0.0;
}

}  // namespace kavir
