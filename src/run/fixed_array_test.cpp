#include "run/fixed_array.h"

#include <gtest/gtest.h>

#include <string>

namespace kavir {
namespace {

#ifdef KAVIR_CHECK_INDEX
constexpr bool kChecked = true;
#else
constexpr bool kChecked = false;
#endif

// Every index in range is accepted, through both the writing and the reading
// access, and reaches its own element: the checks' bounds are not one off.
TEST(FixedArray, EveryIndexInRangeReachesItsElement) {
  Vec<int, 4> v;
  for (int i = 1; i <= 4; ++i) v(i) = 10 * i;
  const Vec<int, 4>& cv = v;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(cv(i), 10 * i) << i;

  Mat<int, 2, 3> m;
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) m(r, c) = 10 * r + c;
  const Mat<int, 2, 3>& cm = m;
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(cm(r, c), 10 * r + c) << r << ", " << c;
  EXPECT_EQ(m.data()[2], 12);  // stored by columns: (1, 2) follows (2, 1)
}

// An index out of range aborts with the index and the capacity on stderr,
// through the writing and the reading access alike.
TEST(FixedArrayDeathTest, VecIndexOutOfRangeAborts) {
  if (!kChecked) GTEST_SKIP() << "index checks are off in this build";
  for (int i : {0, 5, -1}) {
    const std::string msg = "kavir: index " + std::to_string(i) + " out of range 1\\.\\.4";
    Vec<double, 4> v;
    const Vec<double, 4>& cv = v;
    EXPECT_DEATH(v(i) = 1.0, msg) << i;
    EXPECT_DEATH((void)cv(i), msg) << i;
  }
}

TEST(FixedArrayDeathTest, MatIndexOutOfRangeAborts) {
  if (!kChecked) GTEST_SKIP() << "index checks are off in this build";
  struct Case {
    int r, c;
  };
  const Case cases[] = {{0, 1}, {3, 1}, {1, 0}, {1, 4}, {0, 4}, {3, 0}};
  for (const Case& k : cases) {
    const std::string msg = "kavir: index \\(" + std::to_string(k.r) + ", " + std::to_string(k.c) +
                            "\\) out of range \\(1\\.\\.2, 1\\.\\.3\\)";
    Mat<double, 2, 3> m;
    const Mat<double, 2, 3>& cm = m;
    EXPECT_DEATH(m(k.r, k.c) = 1.0, msg) << k.r << ", " << k.c;
    EXPECT_DEATH((void)cm(k.r, k.c), msg) << k.r << ", " << k.c;
  }
}

}  // namespace
}  // namespace kavir
