// The warm-start state of the GLPK adapter: where a solve starts after each
// sequence of loads, solves and restarts, and which solve is the pass's
// first.
#include "optimize/glpk_core.h"

#include <gtest/gtest.h>

namespace kavir {
namespace {

using Start = WarmStart::Start;

// Events, one letter each: L load (unit scale), G load (GLPK's scale),
// F failed load or lost problem, O solve ending optimal, N solve ending
// otherwise, R restart. Then the start of the next solve and whether it is
// the pass's first.
struct Case {
  const char* events;
  Start start;
  bool first;
};

void play(WarmStart& w, char e) {
  bool first = false;
  switch (e) {
    case 'L':
    case 'G':
      w.unusable();
      w.loaded(e == 'L');
      break;
    case 'F':
      w.unusable();
      break;
    case 'O':
    case 'N':
      w.take(first);
      if (first && e == 'O') w.first_ended({0, 1}, {0, 2}, {0, 1.0});
      break;
    case 'R':
      w.restart();
      break;
  }
}

TEST(GlpkWarmStart, EachSequenceStartsTheNextSolveWhereItShould) {
  const Case cases[] = {
      {"L", Start::kScaleFromBounds, true},     // the scale waits for the first bounds
      {"G", Start::kPrevious, true},            // GLPK's own scale is set at the load
      {"LO", Start::kPrevious, false},          // then from the previous solve
      {"LOR", Start::kFirst, false},            // restart: the first solve's end
      {"LNR", Start::kStandard, false},         // ... which was not optimal
      {"LR", Start::kStandard, true},           // restart before any solve
      {"LORO", Start::kPrevious, false},        // a restart serves one solve
      {"LORL", Start::kScaleFromBounds, true},  // a load ends the pass
      {"LORF", Start::kPrevious, false},        // so does a lost problem
      {"LRGN", Start::kPrevious, false},
      {"LRG", Start::kStandard, true},  // a standard start asked for stays asked for
      {"FR", Start::kPrevious, false},  // nothing loaded: restart ignored, no first
      {"LONR", Start::kFirst, false},   // the first solve stays the first
  };
  for (const Case& c : cases) {
    WarmStart w;
    for (const char* e = c.events; *e != '\0'; ++e) play(w, *e);
    bool first = false;
    const Start s = w.take(first);
    EXPECT_EQ(static_cast<int>(s), static_cast<int>(c.start)) << c.events;
    EXPECT_EQ(first, c.first) << c.events;
  }
}

TEST(GlpkWarmStart, KeepsTheFirstSolvesBasisOnlyWhenItWasOptimal) {
  WarmStart w;
  w.unusable();
  w.loaded(true);
  bool first = false;
  w.take(first);
  ASSERT_TRUE(first);
  EXPECT_FALSE(w.first_optimal());
  w.first_ended({0, 3}, {0, 4, 5}, {0, 2.0});
  EXPECT_TRUE(w.first_optimal());
  EXPECT_EQ(w.first_col_stat.size(), 3u);
  w.unusable();
  EXPECT_FALSE(w.first_optimal());
}

}  // namespace
}  // namespace kavir
