#include "output/knmodi1.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kavir {
namespace {

struct Bodies {
  Targets TARGET, ACHIEVED;
  BodyProps BODYPROP;
  int NMASS = 0;
  void add(double m, double jxx, double jyy, double jzz) {
    ++NMASS;
    BODYPROP(4 * NMASS - 3) = m;
    BODYPROP(4 * NMASS - 2) = jxx;
    BODYPROP(4 * NMASS - 1) = jyy;
    BODYPROP(4 * NMASS) = jzz;
  }
};

TEST(Knmodi1, MomentsInProportionToMassWithTheFloor) {
  Bodies b;
  b.add(1.0, 2.0, 0.0, 6.0);
  b.add(3.0, 2.0, 0.0, 2.0);
  b.ACHIEVED(1) = 4.0;
  b.TARGET(5) = b.TARGET(6) = b.TARGET(7) = 10.0;
  KNMODI1(b.TARGET, b.ACHIEVED, b.BODYPROP, b.NMASS);
  // J_xx: sum 4 spread as 1 : 3; J_yy: sum 0, floored at 1e-5 x 10.
  EXPECT_DOUBLE_EQ(b.BODYPROP(2), 1.0);
  EXPECT_DOUBLE_EQ(b.BODYPROP(6), 3.0);
  EXPECT_DOUBLE_EQ(b.BODYPROP(3), 0.0001);
  EXPECT_DOUBLE_EQ(b.BODYPROP(7), 0.0001);
  // J_zz: the sums are taken before any value changes.
  EXPECT_DOUBLE_EQ(b.BODYPROP(4), 2.0);
  EXPECT_DOUBLE_EQ(b.BODYPROP(8), 6.0);
  // The masses stay.
  EXPECT_DOUBLE_EQ(b.BODYPROP(1), 1.0);
  EXPECT_DOUBLE_EQ(b.BODYPROP(5), 3.0);
}

TEST(Knmodi1, FloorFromTheSmallestTargetMoment) {
  Bodies b;
  b.add(1.0, 1e-9, 1.0, 1.0);
  b.ACHIEVED(1) = 1.0;
  b.TARGET(5) = 50.0;
  b.TARGET(6) = 20.0;
  b.TARGET(7) = 30.0;
  KNMODI1(b.TARGET, b.ACHIEVED, b.BODYPROP, b.NMASS);
  EXPECT_DOUBLE_EQ(b.BODYPROP(2), 0.0002);
  EXPECT_DOUBLE_EQ(b.BODYPROP(3), 1.0);
}

TEST(Knmodi1, NoTotalMassGivesTheFloorNotNaN) {
  Bodies b;
  b.add(0.0, 2.0, 2.0, 2.0);
  b.add(0.0, 1.0, 1.0, 1.0);
  b.TARGET(5) = b.TARGET(6) = b.TARGET(7) = 10.0;
  KNMODI1(b.TARGET, b.ACHIEVED, b.BODYPROP, b.NMASS);
  for (int k = 1; k <= 8; ++k) {
    if (k % 4 == 1) continue;
    EXPECT_DOUBLE_EQ(b.BODYPROP(k), 0.0001) << k;
  }
}

}  // namespace
}  // namespace kavir
