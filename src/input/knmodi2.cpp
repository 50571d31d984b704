#include "input/knmodi2.h"

#include <cmath>
#include <limits>

namespace kavir {

void KNMODI2(double& STIFFINV, int& NMASS, int& NEIG, CommonArea& C) {
  // Highest eigenfrequency in Hz. The factor is 1/6.28, a little larger than
  // 1/(2 pi), and is kept so. A negative eigenvalue has no frequency and is
  // passed over.
  constexpr double kHzPerRad = 0.1592356687898089;
  double fmax = 0.0;
  for (int k = 1; k <= NEIG; ++k) {
    if (C.OMEGA2(k) < 0.0) continue;
    const double f = std::sqrt(C.OMEGA2(k)) * kHzPerRad;
    if (f > fmax) fmax = f;
  }
  C.FREQLO = 1.5 * fmax;
  // A stiffness parameter near the range of a double (1/v for a tiny v) can
  // overflow the product; the largest double then stands for "no limit".
  C.FREQHI = STIFFINV * fmax;
  if (!std::isfinite(C.FREQHI)) C.FREQHI = std::numeric_limits<double>::max();
  // The diagonal: the first element of each packed row.
  const int n = 6 * NMASS;
  int p = 1;
  for (int r = 1; r <= n; ++r) {
    C.KDIAG(r) = C.KMAT(p);
    p += n - r + 1;
  }
}

}  // namespace kavir
