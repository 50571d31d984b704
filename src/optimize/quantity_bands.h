// The band that the fit allowed each quantity of the mass table: for the ten
// global properties and the modal masses of the fitted eigenvectors, the
// bounds of the quantity's LP row at a given eps. The result files show these
// beside target and achieved value.
#pragma once

#include "run/fixed_array.h"
#include "run/model_data.h"

namespace kavir {

struct QuantityBand {
  bool fitted = false;  // the quantity has a row in the LP of this KIND
  bool banded = false;  // its row's bounds are known (false: counts out of range)
  double lo = 0.0, hi = 0.0;
};

// Quantities 1..10 are the global properties, 10 + j the modal mass of
// eigenvector j.
using QuantityBands = Vec<QuantityBand, 10 + kMaxEig>;

// The bands at eps of the run's quantities, from the LP's own bounds. A side
// without a limit is infinite.
QuantityBands quantity_bands(const ModelStore& S, const CommonArea& C, double eps);

}  // namespace kavir
