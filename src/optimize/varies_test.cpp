// The variation step, cause by cause, on small hand-made data.
#include "optimize/varies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kavir {
namespace {

// Two bodies at (1, 2, 3) and (-2, 4, 0). Every candidate row starts with
// the band [0, 10] and the achieved value 5 (up = down = 0.5).
struct Step {
  std::unique_ptr<LpMatrix> A = std::make_unique<LpMatrix>();
  TargetVec T, R;
  ColVec prop, weight;
  BodyVec X, Y, Z, DX, DY, DZ;
  BoundVec BL, BU;
  int kind = 0, neig = 0, cause = -1;
  static constexpr int n = 2, N = 8;
  explicit Step(int kind_ = 0, int neig_ = 0) : kind(kind_), neig(neig_) {
    X(1) = 1, Y(1) = 2, Z(1) = 3;
    X(2) = -2, Y(2) = 4, Z(2) = 0;
    T(1) = 10;
    T(5) = 4, T(6) = 5, T(7) = 6;
    for (int r = 1; r <= 720 - N; ++r) BL(N + r) = 0, BU(N + r) = 10;
    for (int i = 1; i <= 20; ++i) R(i) = 5;
    for (int q = 1; q <= N; ++q) weight(q) = 7, prop(q) = 1;
  }
  // Band and achieved value of quantity i, through its row.
  void set(int i, double r, double lo = 0, double hi = 10) {
    const int row = i <= 10 ? i : modal_row(kind, n, i - 10);
    BL(N + row) = lo;
    BU(N + row) = hi;
    R(i) = r;
  }
  void run() {
    VARIES(*A, T, R, prop, X, Y, Z, DX, DY, DZ, BL, BU, 1.0, weight, kind, cause, n, neig);
  }
};

TEST(Varies, CauseIsTheQuantityClosestToABound) {
  struct Case {
    std::vector<std::pair<int, double>> values;  // quantity, achieved value in [0, 10]
    int cause;
  };
  const Case cases[] = {
      {{}, 10},                 // all equal: the last candidate wins
      {{{3, 9}}, 3},            // closest to the upper bound
      {{{3, 9}, {4, 9}}, 4},    // equal ups: the later one
      {{{3, 9}, {2, 0.5}}, 2},  // down strictly smaller than up
      {{{3, 9}, {2, 1}}, 3},    // down equal to up: up wins
      {{{6, 1}, {2, 1}}, 6},    // equal downs: the later one
      {{{7, 12}}, 7},           // beyond its band
  };
  for (const Case& c : cases) {
    Step s;
    for (auto [i, v] : c.values) s.set(i, v);
    s.run();
    EXPECT_EQ(s.cause, c.cause) << c.values.size();
    for (int q = 1; q <= Step::N; ++q) EXPECT_EQ(s.weight(q), 1);  // reset
  }
}

TEST(Varies, BandsWithoutWidthAndGlobalQuantitiesWithoutRows) {
  Step s;
  s.set(4, 0, 0, 0);  // no width: passed over although its value is on a bound
  s.set(3, 9);
  s.run();
  EXPECT_EQ(s.cause, 3);

  // |KIND| = 1: only the modal masses compete.
  Step m(1, 2);
  m.set(2, 9.9);  // global quantity: no row, ignored
  m.set(11, 8);
  m.T(11) = m.T(12) = 5;
  m.run();
  EXPECT_EQ(m.cause, 11);

  // |KIND| = 1 without eigenvectors: no candidate, CAUSE stays, weights reset.
  Step none(-1, 0);
  none.cause = 42;
  none.run();
  EXPECT_EQ(none.cause, 42);
  for (int q = 1; q <= Step::N; ++q) EXPECT_EQ(none.weight(q), 1);
}

TEST(Varies, TotalMassReweightsTheMasses) {
  Step s;
  s.set(1, 9.5);  // R(1) = 9.5, T(1) = 10: w = 10/9.5, mass weights 0.95
  s.run();
  EXPECT_EQ(s.cause, 1);
  EXPECT_DOUBLE_EQ(s.weight(1), 0.95);
  EXPECT_DOUBLE_EQ(s.weight(5), 0.95);
  EXPECT_EQ(s.weight(2), 1);
  Step z;
  z.T(1) = 0;  // no positive ratio: weights stay 1
  z.set(1, 9.5);
  z.run();
  EXPECT_EQ(z.weight(1), 1);
}

TEST(Varies, FirstMomentsShiftEveryBody) {
  for (int k = 2; k <= 4; ++k) {
    Step s;
    s.DX(1) = 0.5;
    s.set(k, 9);  // shift -9/10
    s.run();
    EXPECT_EQ(s.cause, k);
    const BodyVec& off = k == 2 ? s.DX : k == 3 ? s.DY : s.DZ;
    EXPECT_DOUBLE_EQ(off(1), (k == 2 ? 0.5 : 0) - 0.9) << k;
    EXPECT_DOUBLE_EQ(off(2), -0.9) << k;
  }
  Step z;
  z.T(1) = 0;  // no total mass: nothing to move
  z.set(3, 9);
  z.run();
  EXPECT_EQ(z.cause, 3);
  EXPECT_EQ(z.DY(1), 0);
}

TEST(Varies, MomentsScaleTheirTwoCoordinates) {
  struct Case {
    int cause;
    double target, achieved;
    double fx, fy, fz;  // factor on each coordinate
  };
  const Case cases[] = {
      {5, 2, 8, 1, 0.5, 0.5},                       // w = 4: y and z over 2
      {6, 2, 0.5, 2, 1, 2},                         // w = 1/4: z and x times 2
      {7, 2, 8, 0.5, 0.5, 1},                       // x and y
      {8, -2, 8, 0.5, 0.5, 1},                      // |w| = 4: x and y
      {9, 2, 8, 0.5, 1, 0.5},                       // x and z
      {10, 2, 8, 1, 0.5, 0.5},                      // y and z
      {5, 0, 8, 1, 0.5, 0.5},                       // target 0: halved
      {7, 0, 8, 0.5, 0.5, 1},  {9, 0, 8, 1, 1, 1},  // product target 0: nothing
      {6, 2, 1e-7, 1, 1, 1},                        // w almost 0: nothing
  };
  for (const Case& c : cases) {
    Step s;
    s.DX(1) = 1;  // body 1 at x = 2 with its offset
    s.T(c.cause) = c.target;
    s.set(c.cause, c.achieved, -100, 8 + 1e-9);
    s.run();
    ASSERT_EQ(s.cause, c.cause);
    const double x[2] = {2, -2}, y[2] = {2, 4}, z[2] = {3, 0};
    for (int i = 1; i <= 2; ++i) {
      EXPECT_DOUBLE_EQ(s.X(i) + s.DX(i), x[i - 1] * c.fx) << c.cause << " body " << i;
      EXPECT_DOUBLE_EQ(s.Y(i) + s.DY(i), y[i - 1] * c.fy) << c.cause;
      EXPECT_DOUBLE_EQ(s.Z(i) + s.DZ(i), z[i - 1] * c.fz) << c.cause;
    }
  }
}

TEST(Varies, ModalMassReweightsTheLargestContribution) {
  // KIND 2, one eigenvector: the modal row is 10 + 13 n + 1 = 37.
  struct Case {
    double achieved;
    int q;  // variable reweighted, 0 for none
    double weight;
  };
  const Case cases[] = {
      // d = 1.5 - 1 = 0.5; largest contribution x a = 2 x 0.5 at q = 5 (the
      // first of the two equal ones): x' = 2 - 0.5/0.5 = 1, weight 2.
      {1.5, 5, 2.0},
      // d = 0.8: x' = 2 - 1.6 = 0.4, weight 5.
      {1.8, 5, 5.0},
      // d = 1.5: x' = 2 - 3 < lower limit 0.01 x 1 x 10 = 0.1: weight 20.
      {2.5, 5, 20.0},
  };
  for (const Case& c : cases) {
    Step s(2, 1);
    s.T(11) = 1;
    s.set(11, c.achieved, 0.5, c.achieved + 1e-3);
    const int r = 37;
    (*s.A)(r, 1) = 0.1;
    (*s.A)(r, 5) = 0.5;
    (*s.A)(r, 2) = 1.0;
    s.prop(5) = 2;
    s.prop(2) = 0.5;
    s.run();
    ASSERT_EQ(s.cause, 11);
    for (int q = 1; q <= Step::N; ++q) EXPECT_DOUBLE_EQ(s.weight(q), q == c.q ? c.weight : 1) << q;
  }
  // Two equal contributions: the first wins.
  Step t(2, 1);
  t.T(11) = 1;
  t.set(11, 1.5, 0.5, 1.5);
  (*t.A)(37, 2) = 1;
  (*t.A)(37, 5) = 1;
  t.prop(2) = t.prop(5) = 1;
  t.run();
  EXPECT_DOUBLE_EQ(t.weight(2), 2);
  EXPECT_EQ(t.weight(5), 1);
  // No positive contribution, or a new value that is not positive (moment
  // targets 0 make the lower limit 0): nothing changes.
  Step u(2, 1);
  u.T(11) = 1;
  u.set(11, 1.5, 0.5, 1.5);
  u.run();
  for (int q = 1; q <= Step::N; ++q) EXPECT_EQ(u.weight(q), 1);
  Step v(2, 1);
  v.T(11) = 1;
  v.T(5) = 0;
  v.set(11, 3, 0.5, 3);
  (*v.A)(37, 2) = 1;
  v.prop(2) = 1;
  v.run();
  EXPECT_EQ(v.cause, 11);
  for (int q = 1; q <= Step::N; ++q) EXPECT_EQ(v.weight(q), 1);
}

}  // namespace
}  // namespace kavir
