// The bands of the mass table's quantities: which quantities the LP of each
// KIND fits, and that each band is that of the quantity's own row (it holds
// the quantity's target, which differs from every other target, and widens
// with eps).
#include "optimize/quantity_bands.h"

#include <gtest/gtest.h>

#include <memory>

namespace kavir {
namespace {

TEST(QuantityBands, EachFittedQuantityHasTheBandOfItsOwnRow) {
  struct Case {
    int kind;
    int nmass;
    bool global;  // the ten global properties are fitted
    bool banded;  // the LP's counts are in range
  };
  const Case cases[] = {
      {0, 3, true, true}, {1, 3, false, true}, {-1, 3, false, true},
      {2, 3, true, true}, {-2, 3, true, true}, {2, kMaxBodies + 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("KIND " + std::to_string(c.kind) + ", NMASS " + std::to_string(c.nmass));
    auto S = std::make_unique<ModelStore>();
    CommonArea C;
    S->KIND = c.kind;
    S->NMASS = c.nmass;
    S->NEIG = 3;
    S->MINMASS = 1e-3;
    // Targets far apart, so that the band of another row cannot hold them.
    for (int k = 1; k <= 13; ++k) S->TARGET(k) = 10.0 * k;
    const QuantityBands narrow = quantity_bands(*S, C, 0.01);
    const QuantityBands wide = quantity_bands(*S, C, 0.1);
    const int count = c.kind == 0 ? 10 : 13;
    for (int k = 1; k <= count; ++k) {
      SCOPED_TRACE("quantity " + std::to_string(k));
      const bool fitted = k <= 10 ? c.global : true;
      EXPECT_EQ(narrow(k).fitted, fitted);
      EXPECT_EQ(narrow(k).banded, fitted && c.banded);
      if (!narrow(k).banded) continue;
      EXPECT_LE(narrow(k).lo, S->TARGET(k));
      EXPECT_GE(narrow(k).hi, S->TARGET(k));
      EXPECT_LT(narrow(k).hi, S->TARGET(k) + 5.0);
      EXPECT_GT(narrow(k).lo, S->TARGET(k) - 5.0);
      EXPECT_LE(wide(k).lo, narrow(k).lo);
      EXPECT_GE(wide(k).hi, narrow(k).hi);
    }
    for (int k = count + 1; k <= 10 + kMaxEig; ++k) EXPECT_FALSE(narrow(k).fitted);
  }
}

}  // namespace
}  // namespace kavir
