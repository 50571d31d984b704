#include "optimize/varies.h"

#include <algorithm>
#include <cmath>

namespace kavir {

namespace {

// The quantity whose achieved value lies closest to a bound of its band, or
// 0 when no quantity has a band of positive width.
int termination_cause(const TargetVec& R, const BoundVec& BL, const BoundVec& BU, int KIND,
                      int NMASS, int NEIG) {
  const int N = 4 * NMASS;
  const int neig = KIND == 0 ? 0 : NEIG;
  // With |KIND| = 1 the global quantities have no rows, hence no bounds:
  // only the modal masses compete.
  const int first = std::abs(KIND) == 1 ? 11 : 1;
  double best_up = 1.0, best_down = 1.0;
  int up_cause = 0, down_cause = 0;
  for (int i = first; i <= 10 + neig; ++i) {
    const int r = i <= 10 ? i : modal_row(KIND, NMASS, i - 10);
    const double lo = BL(N + r), hi = BU(N + r);
    const double width = hi - lo;
    // A band without width (a target of 0 in a relative band) says nothing
    // about closeness and would divide by zero: passed over.
    if (!(width > 0.0) || !std::isfinite(width)) continue;
    const double up = (hi - R(i)) / width, down = (R(i) - lo) / width;
    // Equal values replace: the last of equal candidates wins.
    if (up <= best_up) {
      best_up = up;
      up_cause = i;
    }
    if (down <= best_down) {
      best_down = down;
      down_cause = i;
    }
  }
  if (up_cause == 0 && down_cause == 0) return 0;
  return best_down < best_up ? down_cause : up_cause;
}

// Moves the coordinate p = node + offset of every body to p * factor.
void scale_coordinate(BodyVec& OFF, const BodyVec& NODE, int NMASS, double factor) {
  for (int i = 1; i <= NMASS; ++i) OFF(i) = (NODE(i) + OFF(i)) * factor - NODE(i);
}

}  // namespace

void VARIES(const LpMatrix& AMAT, const TargetVec& TARGET, const TargetVec& PASSACH,
            const ColVec& PASSPROP, const BodyVec& NODEX, const BodyVec& NODEY,
            const BodyVec& NODEZ, BodyVec& PASSOFFX, BodyVec& PASSOFFY, BodyVec& PASSOFFZ,
            const BoundVec& BL, const BoundVec& BU, double MINMASS, ColVec& WEIGHT, int KIND,
            int& CAUSE, int NMASS, int NEIG) {
  const auto& T = TARGET;
  const auto& R = PASSACH;
  const int N = 4 * NMASS;
  for (int q = 1; q <= N; ++q) WEIGHT(q) = 1.0;

  const int cause = termination_cause(R, BL, BU, KIND, NMASS, NEIG);
  if (cause == 0) return;  // no candidate: CAUSE keeps its value
  CAUSE = cause;

  if (cause == 1) {
    // Reweight the masses by target over achieved total mass. A ratio that
    // is not positive (a total mass target of 0 or less) would give a
    // negative or infinite weight: the weights stay 1.0.
    const double w = std::abs(R(1)) > 1e-6 ? T(1) / R(1) : 1.0;
    if (w > 0.0 && std::isfinite(1.0 / w))
      for (int i = 1; i <= NMASS; ++i) WEIGHT(4 * i - 3) = 1.0 / w;
    return;
  }
  if (cause <= 4) {
    // Shift every body by the first moment over the total mass, which puts
    // the centre of mass of unchanged masses on the reference point. Without
    // a positive total mass there is no centre of mass to move: nothing.
    if (!(T(1) > 0.0)) return;
    BodyVec& OFF = cause == 2 ? PASSOFFX : cause == 3 ? PASSOFFY : PASSOFFZ;
    const double shift = R(cause) / T(1);
    for (int i = 1; i <= NMASS; ++i) OFF(i) -= shift;
    return;
  }
  if (cause <= 10) {
    // Scale the two coordinates that enter moment or product `cause`.
    struct Pair {
      int a, b;  // 1 x, 2 y, 3 z
    };
    static const Pair pairs[6] = {{2, 3}, {3, 1}, {1, 2}, {1, 2}, {1, 3}, {2, 3}};
    const Pair p = pairs[cause - 5];
    BodyVec* off[4] = {nullptr, &PASSOFFX, &PASSOFFY, &PASSOFFZ};
    const BodyVec* node[4] = {nullptr, &NODEX, &NODEY, &NODEZ};
    double factor = 1.0;
    if (std::abs(T(cause)) > 1e-6) {
      const double w = R(cause) / T(cause);
      // |w| <= 1e-6 would divide by (almost) zero: the bodies stay.
      if (std::abs(w) <= 1e-6) return;
      factor = 1.0 / std::sqrt(std::abs(w));
    } else {
      if (cause > 7) return;  // a product of inertia of 0: nothing to scale towards
      factor = 0.5;
    }
    scale_coordinate(*off[p.a], *node[p.a], NMASS, factor);
    scale_coordinate(*off[p.b], *node[p.b], NMASS, factor);
    return;
  }

  // Modal cause 10+j: change the weight of the variable with the largest
  // contribution to the modal row, so that the next pass moves it by the
  // amount the modal mass is off.
  const int j = cause - 10;
  const int r = modal_row(KIND, NMASS, j);
  const double d = R(cause) - T(cause);
  double largest = 0.0;
  int qmax = 0;
  for (int q = 1; q <= N; ++q) {
    const double contribution = PASSPROP(q) * AMAT(r, q);
    if (contribution > largest) {
      largest = contribution;
      qmax = q;
    }
  }
  if (qmax == 0) return;
  const double x = PASSPROP(qmax), a = AMAT(r, qmax);
  if (a == 0.0) return;  // cannot happen with a positive contribution; keeps d/a defined
  const double lower = qmax % 4 == 1 ? 0.01 * MINMASS * T(1) : 1e-5 * std::min({T(5), T(6), T(7)});
  const double xnew = std::max(x - d / a, lower);
  // A new value that is not positive gives no usable weight: nothing changes.
  if (!(xnew > 0.0)) return;
  const double w = x / xnew;
  if (w > 0.0 && std::isfinite(w)) WEIGHT(qmax) = w;
}

}  // namespace kavir
