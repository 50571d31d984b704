// The generation-3 data and project files, written by KNOUT on hand-filled
// stores (MBSCODE 0).
#include "output/vor3seq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "output_fixture.h"
#include "records/layout.h"

namespace kavir {
namespace {

using testing::index_of;
using testing::OutputRun;
using testing::starting_with;

std::vector<std::string> data_file_of(OutputRun& r) {
  r.C->MBSCODE = 0;
  r.run();
  return r.lines("C:\\w\\beam.dat");
}

TEST(Vor3seq, OneBodyInFull) {
  OutputRun r(1);
  r.S->NODENO(1) = 4711;
  const auto lines = data_file_of(r);
  const std::vector<std::string> expected = {
      " !",
      " !  k a v i r V1.0-Ergebnisse vom   : 07.03.2024  um 09:05:01 Uhr",
      " !",
      " PUNKT 1 AUF 1 KON 0.0   0.0   0.0 ",
      " PUNKT 2 AUF 2 KON  0.0   0.0   0.0 ",
      " !",
      "PUNKT  102 AUF    2 KON    0.01000   0.00000  -0.02000",
      " !",
      " KSYS 1 AUF 1 1",
      " KSYS 2 AUF 2 2",
      " KSYS 102 AUF 2 102",
      " !",
      " KR3D 1 BEL 1 2 KSYS",
      " ## 1 2",
      " !",
      " !",
      " FELD 1 ORDNUNG 6 TYP 1 KONST",
      "##   1.50000   1.75000   3.00000 0.0 0.0 0.0 ! Knoten4711",
      " !",
      " !                  STEIFIGKEITSMATRIX ",
      " !",
      " FELD 2 ORDNUNG 6 TYP 3 KONST",
      " !",
      "##       1001.00000000       1002.00000000       1003.00000000       1004.00000000       "
      "1005.00000000",
      "##       1006.00000000",
      "##       1007.00000000       1008.00000000       1009.00000000       1010.00000000       "
      "1011.00000000",
      "##       1012.00000000       1013.00000000       1014.00000000       1015.00000000",
      "##       1016.00000000       1017.00000000       1018.00000000",
      "##       1019.00000000       1020.00000000",
      "##       1021.00000000",
      " !",
      " PUNKT 999   0   0.0   0.0    0.0",
      " KSYSTEM 999 AUF 0 999",
      "GEL    1 GVAR    1   2   3   4   5   6 BFREI 999   1",
      "GEL    2 GVAR   11  12  13  14  15  16 BFREI 999 102",
      " ZKIN 1 0.0",
      " ZKIN 2 0.0",
      " ZKIN 3 0.0",
      " ZKIN 4 0.0",
      " ZKIN 5 0.0",
      " ZKIN 6 0.0",
      " !",
      "START   12    1.51000    ! Knoten 4711",
      "START   13    1.75000",
      "START   11    2.98000",
      " !",
      " KOERPER 1  1  1.0 1.0 1.0 1.0    !Referenzkoerper",
      "KOERPER 2 102     8.000000   0.500000E+00   0.250000E+00   0.125000E+00   ! Knoten 4711",
      " !",
      " GEOM 1 QUADER 1 0.04 0.04 0.04 4",
      "GEOM   2 QUADER  102    0.16000   0.16000   0.16000 10",
      " !",
      " GEOM 102 KEGEL 2 102 0.005 0.005 0",
      " !",
      " GEOM 201 FEDER 1  2 0.005 4 3 10",
      " GEOM 1302 TEXT 5 1 0 102 4711",
  };
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(
      r.lines("C:\\w\\beam.vpr"),
      (std::vector<std::string>{"[OBJ2]", " C:\\w\\beam.dat", "[TASK]", "Modalanalyse", "EOF"}));
  // FILENAME is left on the data file's name.
  EXPECT_EQ(r.S->FILENAME.trimmed(), "C:\\w\\beam.dat");
  EXPECT_EQ(r.S->STATUS, 0);
}

TEST(Vor3seq, BodyNumbersAcrossTheChangeOfWidth) {
  struct Case {
    int n;
    std::vector<std::string> frames;
  };
  const Case cases[] = {
      {8, {" ## 1 2 3 4 5 6 7 8 9"}},
      {9, {" ## 1 2 3 4 5 6 7 8 9 10"}},
      {10, {" ## 1 2 3 4 5 6 7 8 9 10", " ## 11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("N " + std::to_string(c.n));
    OutputRun r(c.n);
    const auto lines = data_file_of(r);
    EXPECT_EQ(starting_with(lines, " ## "), c.frames);
    const auto bodies = starting_with(lines, "KOERPER ");
    ASSERT_EQ(static_cast<int>(bodies.size()), c.n);
    EXPECT_EQ(bodies[7].substr(0, 13), "KOERPER 9 109");
    if (c.n >= 9) {
      EXPECT_EQ(bodies[8].substr(0, 14), "KOERPER 10 110");
    }
    // The one- and two-digit lines hold the same fields, one column apart.
    EXPECT_EQ(bodies[0].size() + (c.n >= 9 ? 1 : 0), bodies.back().size());
    // The pair springs: N(N-1)/2 lines numbered from 202, then the labels.
    const auto springs = starting_with(lines, " GEOM 2");
    const int pairs = c.n * (c.n - 1) / 2;
    const int geom201 = index_of(lines, " GEOM 201 FEDER 1  2 0.005 4 3 10");
    ASSERT_GE(geom201, 0);
    EXPECT_EQ(lines[static_cast<size_t>(geom201 + pairs)],
              " GEOM " + std::to_string(201 + pairs) + " FEDER " + std::to_string(c.n) + " " +
                  std::to_string(c.n + 1) + " 0.005 1 3 10");
    EXPECT_EQ(lines[static_cast<size_t>(geom201 + pairs + 1)], " GEOM 1302 TEXT 5 1 0 102 101");
    EXPECT_EQ(lines.back(), " GEOM " + std::to_string(1301 + c.n) + " TEXT 5 1 0 " +
                                std::to_string(101 + c.n) + " " + std::to_string(100 + c.n));
  }
}

TEST(Vor3seq, FiftyBodies) {
  OutputRun r(50);
  const auto lines = data_file_of(r);
  const auto frames = starting_with(lines, " ## ");
  ASSERT_EQ(frames.size(), 6u);
  EXPECT_EQ(frames.back(), " ## 51");
  // 300 matrix rows, 45150 values on 9150 lines; every value once, in order.
  const int first = index_of(lines, " FELD 2 ORDNUNG 300 TYP 3 KONST") + 2;
  int count = 0, lines_of_matrix = 0;
  for (size_t k = static_cast<size_t>(first); k < lines.size() && lines[k].rfind("##", 0) == 0;
       ++k) {
    ++lines_of_matrix;
    const std::string& l = lines[k];
    ASSERT_EQ((l.size() - 2) % 20, 0u);
    for (size_t p = 2; p < l.size(); p += 20) {
      ++count;
      ASSERT_EQ(l.substr(p, 20), format_fixed(1000.0 + count, 20, 8));
    }
  }
  EXPECT_EQ(lines_of_matrix, 9150);
  EXPECT_EQ(count, 45150);
  EXPECT_NE(index_of(lines, " GEOM 1426 FEDER 50 51 0.005 1 3 10"), -1);
  // Free-format geometry lines: box 1, the cones, spring 201, the pair
  // springs, the labels.
  EXPECT_EQ(starting_with(lines, " GEOM ").size(), 1u + 50 + 1 + 1225 + 50);
}

TEST(Vor3seq, CubeEdgeInSinglePrecisionConstants) {
  EXPECT_DOUBLE_EQ(cube_edge(1.0), 0.07999999821186066);
  EXPECT_DOUBLE_EQ(cube_edge(8.0), 0.07999999821186066 * std::pow(8.0, 0.3333300054073334));
  EXPECT_EQ(cube_edge(0.0), 0.0);
  EXPECT_EQ(cube_edge(-1.0), 0.0);
}

TEST(Vor3seq, ValuesTooWideBecomeAsterisks) {
  OutputRun r(1);
  r.S->NODEX(1) = 10000.0 - r.S->REFX;  // POSX 10^4: F10.5 overflows
  r.S->BODYPROP(1) = 100000.0;          // F12.6 overflows
  r.C->KMAT(1) = -1e10;                 // F20.8 overflows
  const auto lines = data_file_of(r);
  EXPECT_EQ(lines[17].substr(0, 12), "##**********");
  EXPECT_EQ(starting_with(lines, "KOERPER 2")[0].substr(0, 27), "KOERPER 2 102 ************ ");
  const int matrix = index_of(lines, " FELD 2 ORDNUNG 6 TYP 3 KONST") + 2;
  EXPECT_EQ(lines[static_cast<size_t>(matrix)].substr(0, 42),
            "##********************       1002.00000000");
}

TEST(Vor3seq, DataFileNotOpenIsCreated) {
  OutputRun r(1);
  r.C->MBSCODE = 0;
  r.run(false);
  EXPECT_EQ(r.lines("C:\\w\\beam.dat").size(), 56u);
  EXPECT_EQ(r.S->STATUS, 0);
}

}  // namespace
}  // namespace kavir
