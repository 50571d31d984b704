#include "optimize/quantity_bands.h"

#include <algorithm>

#include "optimize/koma.h"
#include "optimize/limits.h"
#include "optimize/lp_data.h"

namespace kavir {

QuantityBands quantity_bands(const ModelStore& S, const CommonArea& C, double eps) {
  QuantityBands out;
  const int neig = S.KIND == 0 ? 0 : std::clamp(S.NEIG, 0, kMaxEig);
  BoundVec BL, BU;
  int nclin = 0;
  const bool sized = lp_size_ok(S.NMASS, S.NEIG, S.KIND);
  if (sized) LIMITS(BL, BU, S.TARGET, eps, S.MINMASS, S.NMASS, nclin, S.NEIG, S.KIND, C);
  // Row bounds follow the 4 NMASS variable bounds.
  const int base = 4 * S.NMASS;
  for (int k = 1; k <= 10 + neig; ++k) {
    const int row =
        k <= 10 ? (k <= global_rows(S.KIND) ? k : 0) : modal_row(S.KIND, S.NMASS, k - 10);
    QuantityBand& b = out(k);
    b.fitted = row > 0;
    if (b.fitted && sized && row <= nclin) {
      b.banded = true;
      b.lo = BL(base + row);
      b.hi = BU(base + row);
    }
  }
  return out;
}

}  // namespace kavir
