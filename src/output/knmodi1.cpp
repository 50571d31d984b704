#include "output/knmodi1.h"

#include <algorithm>
#include <cmath>

namespace kavir {

void KNMODI1(const Targets& TARGET, const Targets& ACHIEVED, BodyProps& BODYPROP,
             const int& NMASS) {
  const int n = bodies_in_store(NMASS);
  // The floor.
  const double jmin = 0.00001 * std::min({TARGET(5), TARGET(6), TARGET(7)});
  // The sums of the fitted moments, before any value changes.
  double sxx = 0.0, syy = 0.0, szz = 0.0;
  for (int i = 1; i <= n; ++i) {
    sxx += BODYPROP(4 * i - 2);
    syy += BODYPROP(4 * i - 1);
    szz += BODYPROP(4 * i);
  }
  // Each moment in proportion to the body's mass. The achieved total mass
  // is the sum of the masses; when it is 0 every mass is 0 (in a fitted
  // model), so the share of each body is taken as 0 and the floor applies.
  // A result that is not finite is floored as well.
  const double total = ACHIEVED(1);
  auto share = [&](double m, double sum) {
    const double v = total != 0.0 ? m * sum / total : 0.0;
    return std::isfinite(v) && v >= jmin ? v : jmin;
  };
  for (int i = 1; i <= n; ++i) {
    const double m = BODYPROP(4 * i - 3);
    BODYPROP(4 * i - 2) = share(m, sxx);
    BODYPROP(4 * i - 1) = share(m, syy);
    BODYPROP(4 * i) = share(m, szz);
  }
}

}  // namespace kavir
