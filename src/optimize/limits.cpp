#include "optimize/limits.h"

#include <algorithm>
#include <cmath>

#include "optimize/koma.h"

namespace kavir {

void LIMITS(BoundVec& BL, BoundVec& BU, const TargetVec& TARGET, double eps, double MINMASS,
            int NMASS, int& NCLIN, int NEIG, int KIND, const CommonArea& C) {
  if (!lp_size_ok(NMASS, NEIG, KIND)) {
    NCLIN = 0;
    return;
  }
  const int n = NMASS;
  const int neig = KIND == 0 ? 0 : NEIG;
  const int N = 4 * n;
  NCLIN = lp_row_count(n, neig, KIND);
  const auto& T = TARGET;
  const double f = C.FORMINV, s = C.STIFFINV;
  const double jh = 0.5 * std::max({T(5), T(6), T(7)});
  auto row = [&](int r, double lo, double hi) {
    BL(N + r) = lo;
    BU(N + r) = hi;
  };

  // Variable bounds.
  for (int i = 1; i <= n; ++i) {
    BL(4 * i - 3) = 0.01 * MINMASS * T(1);
    BU(4 * i - 3) = T(1);
    for (int d = 1; d <= 3; ++d) {
      BL(4 * i - 3 + d) = 1e-5 * T(4 + d);
      BU(4 * i - 3 + d) = T(4 + d);
    }
  }

  // Global rows. Every band is T -+ width with a width that grows with |T|:
  // for a target of 0 or more this is (1 -+ eps) T -+ eps (rows 2..10) and
  // (1 -+ 0.25 eps) T (row 1); for a negative target the same band mirrored,
  // so that the band keeps its width and its lower end stays below the upper.
  if (global_rows(KIND) > 0) {
    const double w1 = 0.25 * eps * std::abs(T(1));
    row(1, T(1) - w1, T(1) + w1);
    for (int r = 2; r <= 10; ++r) {
      const double w = eps * std::abs(T(r)) + eps;
      row(r, T(r) - w, T(r) + w);
    }
  }

  for (int i = 1; i <= n; ++i) {
    const int t = triangle_row(KIND, i);
    for (int r = 0; r < 3; ++r) row(t + r, 1e-6 * jh, jh);
    const int sh = shape_row(KIND, n, i);
    for (int r = 0; r < 6; r += 2) {
      row(sh + r, 0.0, f * jh);
      row(sh + r + 1, -f * jh, 0.0);
    }
  }

  // Stiffness rows. Without an eigenfrequency (no eigenvectors fitted, or
  // FREQLO/FREQHI not positive) there is no frequency range to keep away
  // from and the rows are free; so is the row of a node whose diagonal
  // stiffness is not positive (KOMA gives it no coefficient). This keeps
  // every division below away from 0.
  if (KIND != 0) {
    const bool limited = neig > 0 && C.FREQHI > 0.0 && C.FREQLO > 0.0;
    const double lower =
        limited ? 1e6 * std::max(0.0, 0.02533 * (1.0 - s * eps) / (C.FREQHI * C.FREQHI)) : 0.0;
    const double upper = limited ? 25330.0 * (1.0 + eps) / (C.FREQLO * C.FREQLO) : 0.0;
    for (int i = 1; i <= n; ++i) {
      const int k = stiffness_row(KIND, n, i);
      const double kd[4] = {translation_stiffness(C, i), C.KDIAG(6 * i - 2), C.KDIAG(6 * i - 1),
                            C.KDIAG(6 * i)};
      for (int r = 0; r < 4; ++r) {
        if (limited && kd[r] > 0.0)
          row(k + r, lower, r == 0 ? 1e6 : upper);
        else
          row(k + r, kNoLower, kNoUpper);
      }
    }
  }

  // Modal rows (the band mirrored for a negative target, as above) and
  // coupling rows.
  for (int j = 1; j <= neig; ++j) {
    const double w = eps * std::abs(T(10 + j));
    row(modal_row(KIND, n, j), T(10 + j) - w, T(10 + j) + w);
  }
  if (KIND > 0)
    for (int j = 1; j <= neig; ++j)
      for (int k = j + 1; k <= neig; ++k) row(coupling_row(KIND, n, neig, j, k), -eps, eps);
}

void eps_limits(EpsBounds& B, const TargetVec& TARGET, double MINMASS, int NMASS, int& NCLIN,
                int NEIG, int KIND, const CommonArea& C) {
  // The bounds at eps = 0 give the constant terms; the slopes follow from
  // the same formulas as in LIMITS.
  BoundVec BL, BU;
  LIMITS(BL, BU, TARGET, 0.0, MINMASS, NMASS, NCLIN, NEIG, KIND, C);
  if (NCLIN == 0) return;
  const int n = NMASS;
  const int neig = KIND == 0 ? 0 : NEIG;
  const int N = 4 * n;
  const auto& T = TARGET;
  for (int k = 1; k <= N + NCLIN; ++k) {
    B.lo0(k) = BL(k);
    B.hi0(k) = BU(k);
    B.lo1(k) = 0.0;
    B.hi1(k) = 0.0;
    B.floor(k) = kNoLower;
  }
  auto slope = [&](int r, double lo1, double hi1) {
    B.lo1(N + r) = lo1;
    B.hi1(N + r) = hi1;
  };
  if (global_rows(KIND) > 0) {
    slope(1, -0.25 * std::abs(T(1)), 0.25 * std::abs(T(1)));
    for (int r = 2; r <= 10; ++r) slope(r, -(std::abs(T(r)) + 1.0), std::abs(T(r)) + 1.0);
  }
  if (KIND != 0) {
    const bool limited = neig > 0 && C.FREQHI > 0.0 && C.FREQLO > 0.0;
    if (limited) {
      // 1e6 max(0, 0.02533 (1 - s eps) / FREQHI^2): a line through
      // lower(0) with slope -s lower(0), floored at 0. The moments' upper
      // bound 25330 (1 + eps) / FREQLO^2 rises by its value at eps = 0.
      const double lower0 = 1e6 * 0.02533 / (C.FREQHI * C.FREQHI);
      const double upper0 = 25330.0 / (C.FREQLO * C.FREQLO);
      for (int i = 1; i <= n; ++i) {
        const int k = stiffness_row(KIND, n, i);
        for (int r = 0; r < 4; ++r) {
          if (!std::isfinite(BU(N + k + r))) continue;  // a free row (no stiffness)
          B.lo0(N + k + r) = lower0;
          B.lo1(N + k + r) = -C.STIFFINV * lower0;
          B.floor(N + k + r) = 0.0;
          if (r > 0) B.hi1(N + k + r) = upper0;
        }
      }
    }
  }
  for (int j = 1; j <= neig; ++j)
    slope(modal_row(KIND, n, j), -std::abs(T(10 + j)), std::abs(T(10 + j)));
  if (KIND > 0)
    for (int j = 1; j <= neig; ++j)
      for (int k = j + 1; k <= neig; ++k) slope(coupling_row(KIND, n, neig, j, k), -1.0, 1.0);
}

void bounds_at(const EpsBounds& B, int count, double eps, BoundVec& BL, BoundVec& BU) {
  // An infinite side has slope 0, and 0 eps adds nothing to it.
  for (int k = 1; k <= count; ++k) {
    BL(k) = std::max(B.floor(k), B.lo0(k) + B.lo1(k) * eps);
    BU(k) = B.hi0(k) + B.hi1(k) * eps;
  }
}

}  // namespace kavir
