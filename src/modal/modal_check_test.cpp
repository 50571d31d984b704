#include "modal/modal_check.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

using Mac = std::vector<std::vector<std::optional<double>>>;

TEST(PairModes, ByOrderUnlessAnotherModeIsAClearMatch) {
  struct Case {
    const char* what;
    Mac mac;
    int columns;
    std::vector<int> pair;
  };
  const std::optional<double> none;
  const Case cases[] = {
      {"near diagonal", {{0.99, 0.01, 0.0}, {0.02, 0.97, 0.01}, {0.0, 0.03, 0.9}}, 3, {0, 1, 2}},
      {"two modes crossed", {{0.02, 0.95, 0.0}, {0.96, 0.01, 0.0}, {0.0, 0.0, 0.9}}, 3, {1, 0, 2}},
      // No MAC above 0.5: a poor fit keeps the order, whatever is largest.
      {"no clear match", {{0.2, 0.45, 0.1}, {0.4, 0.3, 0.1}, {0.1, 0.1, 0.3}}, 3, {0, 1, 2}},
      // FE 1 and 2 both match lumped mode 1; FE 2 matches better, FE 1 takes
      // the lowest lumped mode left.
      {"one lumped mode matched twice",
       {{0.7, 0.1, 0.1}, {0.8, 0.1, 0.0}, {0.0, 0.0, 0.9}},
       3,
       {1, 0, 2}},
      // FE 3 matches lumped 1; the others follow in order.
      {"a mode moved down", {{0.3, 0.4, 0.1}, {0.1, 0.3, 0.4}, {0.9, 0.0, 0.0}}, 3, {1, 2, 0}},
      {"fewer lumped modes", {{0.1, 0.9}, {0.9, 0.1}, {0.0, 0.0}}, 2, {1, 0, -1}},
      {"FE vector without modal mass", {{none, none}, {0.1, 0.9}}, 2, {0, 1}},
      {"exactly one half is not clear", {{0.5, 0.5}, {0.5, 0.5}}, 2, {0, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(pair_modes(c.mac, c.columns), c.pair) << c.what;
}

}  // namespace
}  // namespace kavir
