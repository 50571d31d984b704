#include "nastran/coord_systems.h"

#include <gtest/gtest.h>

#include <string>

#include "nastran/bulk_data.h"
#include "nastran/import_error.h"
#include "run/platform_memory.h"

namespace kavir::nastran {
namespace {

// The bulk data file's name: with a folder, which every message keeps.
const std::string kFile = "model/bulk.dat";

BulkData bulk_of(const std::string& text) {
  MemoryDisk disk;
  disk.files[kFile] = text;
  return read_bulk_data(disk, kFile);
}

// Systems of every kind, given on each other and on grids.
const char* const kSystems =
    "BEGIN BULK\n"
    // 1: origin (1,2,3), z along basic z, x along basic y (so y = -basic x).
    "CORD2R  1       0       1.      2.      3.      1.      2.      4.      +R1\n"
    "+R1     1.      3.      3.\n"
    // 2: cylindrical on the same axes, given in system 1.
    "CORD2C  2       1       0.      0.      0.      0.      0.      1.\n"
    "        1.      0.      0.\n"
    // 3: spherical, basic axes, in large field.
    "CORD2S*                3               0              0.              0.\n"
    "*                     0.              0.              0.              1.\n"
    "*                     1.              0.              0.\n"
    // 4: through grids 21 (origin), 22 (on +z), 23 (x towards -y); 5 and 6
    // cylindrical on the same grids, 6 with z along -z.
    "CORD1R  4       21      22      23\n"
    "CORD1C  5       21      22      23      6       22      21      23\n"
    // Grid 21 lies in system 1: (10, 0, 0) in basic.
    "GRID    21      1       -2.     -9.     -3.\n"
    "GRID,22,,10.,0.,5.\n"
    "GRID    23              10.     -3.     0.\n"
    "GRID    11      1       1.      2.      3.\n"
    "GRID    12      2       2.      90.     5.      2\n"
    "GRID    13      3       2.      90.     90.\n"
    "GRID    14      3       4.      60.     0.      3\n"
    "GRID    15      4       1.      2.      3.\n"
    "GRID    16      5       2.      0.      1.\n"
    "GRID    17      6       1.      90.     2.\n"
    "ENDDATA\n";

TEST(Geometry, PositionsInEveryKindOfSystem) {
  const BulkData bulk = bulk_of(kSystems);
  Geometry geo(bulk);
  const std::pair<int, Eigen::Vector3d> cases[] = {
      {21, {10, 0, 0}},
      {11, {-1, 3, 6}},                   // (1,2,3) + 1 y - 2 x + 3 z
      {12, {-1, 2, 8}},                   // r 2 at 90 deg: along system 1's y = -x
      {13, {0, 2, 0}},                    // r 2, theta 90, phi 90
      {14, {4 * std::sqrt(0.75), 0, 2}},  // r 4, theta 60, phi 0
      {15, {12, -1, 3}},                  // (10,0,0) + 1 (-y) + 2 x + 3 z
      {16, {10, -2, 1}},                  // r 2 along x = -y, z 1
      {17, {9, 0, 3}},                    // (10,0,5) + 1 (-x) + 2 (-z)
  };
  for (const auto& [grid, want] : cases)
    EXPECT_LT((geo.position(grid) - want).norm(), 1e-12)
        << "grid " << grid << ": " << geo.position(grid).transpose();
}

TEST(Geometry, DirectionsOfTheComponents) {
  const BulkData bulk = bulk_of(kSystems);
  Geometry geo(bulk);
  // Grid 12 at theta 90 deg of system 2: radial along system 1's y (basic
  // -x), tangential along -(system 1's x) = basic -y, axial basic z.
  Eigen::Matrix3d want;
  want << -1, 0, 0, 0, -1, 0, 0, 0, 1;
  EXPECT_LT((geo.component_axes(12) - want).norm(), 1e-12) << geo.component_axes(12);
  // Grid 14 at r 4, theta 60, phi 0 of system 3: r = (sin 60, 0, cos 60),
  // theta = (cos 60, 0, -sin 60), phi = basic y.
  const double s = std::sqrt(0.75);
  want << s, 0.5, 0, 0, 0, 1, 0.5, -s, 0;
  EXPECT_LT((geo.component_axes(14) - want).norm(), 1e-12) << geo.component_axes(14);
  EXPECT_EQ(geo.component_axes(11), Eigen::Matrix3d::Identity());
}

TEST(ReadBulkData, GrdsetDefaultsAndPermanentConstraints) {
  const BulkData bulk = bulk_of(
      "CORD2R  7               0.      0.      0.      0.      0.      1.\n"
      "+       1.      0.      0.\n"
      "GRID    1               0.      0.      0.\n"
      "GRID    2       0       1.      0.      0.      0       0\n"
      "GRID    3               1.      1.      0.              35\n"
      "GRDSET          7                               7       456\n");
  EXPECT_EQ(bulk.grids.at(1).cp, 7);
  EXPECT_EQ(bulk.grids.at(1).cd, 7);
  EXPECT_EQ(bulk.grids.at(1).ps, 0x70u);  // 456
  EXPECT_EQ(bulk.grids.at(2).cp, 0);
  EXPECT_EQ(bulk.grids.at(2).cd, 0);
  EXPECT_EQ(bulk.grids.at(2).ps, 0u);
  EXPECT_EQ(bulk.grids.at(3).ps, 0x28u);  // 35
  EXPECT_EQ(bulk.grids.at(3).place.line, 5);
}

struct BadCase {
  const char* name;
  const char* text;
  int grid;             // whose position (and axes) are asked for
  const char* message;  // after "FILE line "
};

TEST(Geometry, BadInput) {
  const BadCase cases[] = {
      {"an undefined system", "GRID    1       9       1.      2.      3.\n", 1,
       "1: grid 1 (CP) refers to coordinate system 9, which is not defined"},
      {"a system of a kind not read",
       "CORD3G  9       EQN     EQN     EQN     1       2       3       0\n"
       "GRID    1       9       1.      2.      3.\n",
       1,
       "2: grid 1 (CP) refers to coordinate system 9, a CORD3G (at FILE line 1), which is not "
       "read"},
      {"an undefined system of a system",
       "CORD2R  1       4       0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "GRID    1               1.      2.      3.      1\n",
       1, "1: CORD2R 1 refers to coordinate system 4, which is not defined"},
      {"a cycle of systems",
       "CORD2R  1       2       0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "CORD2C  2       3       0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "CORD2S  3       1       0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "GRID    1       1       1.      2.      3.\n",
       1, "5: coordinate systems 1 -> 2 -> 3 -> 1 are defined on each other in a cycle"},
      {"a cycle through the grids of a CORD1",
       "CORD1R  1       2       3       4\n"
       "GRID    2               0.      0.      0.\n"
       "GRID    3       1       0.      0.      1.\n"
       "GRID    4               1.      0.      0.\n",
       3, "3: coordinate systems 1 -> 1 are defined on each other in a cycle"},
      {"a CORD1 on a grid without a GRID card",
       "CORD1R  1       2       3       4\n"
       "GRID    2               0.      0.      0.\n"
       "GRID    3               0.      0.      1.\n"
       "GRID    5       1       0.      0.      1.\n",
       5, "1: CORD1R 1 refers to grid 4, which has no GRID card"},
      {"three points on a line",
       "CORD2R  1               0.      0.      0.      0.      0.      1.\n"
       "        0.      0.      5.\n"
       "GRID    1       1       1.      2.      3.\n",
       1, "1: CORD2R 1: points A, B and C lie on one line and do not fix a system"},
      {"a grid on the axis of its cylindrical CD",
       "CORD2C  1               0.      0.      0.      0.      0.      1.\n"
       "        1.      0.      0.\n"
       "GRID    1               0.      0.      3.      1\n",
       1,
       "3: grid 1 lies on the polar axis of its cylindrical displacement system 1, where the "
       "directions of its components are not defined"},
  };
  for (const BadCase& c : cases) {
    std::string error;
    try {
      const BulkData bulk = bulk_of(c.text);
      Geometry geo(bulk);
      geo.position(c.grid);
      geo.component_axes(c.grid);
    } catch (const ImportError& e) {
      error = e.what();
    }
    std::string want = kFile + " line " + c.message;
    if (const size_t at = want.find("FILE"); at != std::string::npos) want.replace(at, 4, kFile);
    EXPECT_EQ(error, want) << c.name;
  }
}

TEST(ReadBulkData, BadInput) {
  const std::pair<const char*, const char*> cases[] = {
      {"GRID    1\n", "1: GRID: grid 1 has no coordinates (X1, X2 and X3 are blank)"},
      {"GRID*                  1               0              1.              2.\n",
       "1: GRID*: grid 1 ends after its first line: the continuation with X3, CD, PS and SEID "
       "is missing"},
      {"CORD2R  1               0.      0.      0.      0.      0.      1.\n",
       "1: CORD2R: coordinate system 1 ends before point C: the continuation is missing"},
      {"GRID    1               1.      2.      3.      -1\n",
       "1: GRID: grid 1 has CD -1: a fluid grid"},
      {"GRID    1               1.      2.      3.\nGRID    1               1.      2.      4.\n",
       "2: GRID: grid 1 differs from its GRID card at FILE line 1"},
      {"GRID    1               1.      2.      3.              17\n",
       "1: GRID: PS \"17\" is not a set of distinct components 1 to 6"},
      {"GRID    1       0       1       2.      3.\n", "1: GRID: X1 \"1\" is not a real number"},
      {"GRDSET          1\nGRDSET          2\n",
       "2: GRDSET: a second GRDSET card (the first at FILE line 1)"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    try {
      bulk_of(text);
    } catch (const ImportError& e) {
      error = e.what();
    }
    std::string want = kFile + " line " + message;
    if (const size_t at = want.find("FILE"); at != std::string::npos) want.replace(at, 4, kFile);
    EXPECT_EQ(error, want) << text;
  }
}

}  // namespace
}  // namespace kavir::nastran
